#pragma once

#include <QIcon>
#include <QPixmap>

namespace tabulix {

// The product's pictures, drawn here rather than loaded from files.
// The splash picture, 514 x 274: a sheet of text rows turning into a coloured grid.
QPixmap SplashPicture();
// The product's icon at size x size pixels: a grid sheet with an arrow.
QPixmap ProductIconPixmap(int size);
// The window icon, in the usual sizes.
QIcon ProductIcon();

} // namespace tabulix
