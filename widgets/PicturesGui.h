#pragma once

#include <QPixmap>

class QPainter;

namespace tabulix::widgets {

// The program's pictures, drawn in code so they scale and need no files.
QPixmap LogoPicture(int size); // the product: a sheet with a green header row
// The logo painted in a 100 x 100 coordinate system, for other surfaces than a pixmap
// (the installed icons are drawn with it).
void PaintLogo(QPainter& painter);
QPixmap FolderPicture(int size);    // the file box's button
QPixmap LinkPicture(int size);      // the "Acerca de" link
QPixmap WorkbookPicture(int size);  // the "Generar Excel" button
QPixmap HourglassPicture(int size); // the progress window's long work

} // namespace tabulix::widgets
