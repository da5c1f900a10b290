#pragma once

#include <QPixmap>

namespace tabulix::platform {

// The program's pictures, drawn in code so they scale and need no files.
QPixmap LogoPicture(int size);      // the product: a sheet with a green header row
QPixmap FolderPicture(int size);    // the file box's button
QPixmap LinkPicture(int size);      // the "Acerca de" link
QPixmap WorkbookPicture(int size);  // the "Generar Excel" button
QPixmap HourglassPicture(int size); // long work

} // namespace tabulix::platform
