#pragma once

#include <QPixmap>

namespace tabulix {

// The splash picture, 514 x 274, drawn rather than loaded from a file: a sheet of text
// rows turning into a coloured grid. (The product's icon is widgets::LogoPicture.)
QPixmap SplashPicture();

} // namespace tabulix
