#pragma once
// The pictures of the access windows, drawn rather than shipped as files.

#include <QPixmap>

namespace AccessPictures {

QPixmap Logo(int size);               // the program picture: an index-card book
QPixmap Title(int width, int height); // the program's name as a title picture
QPixmap Padlock(int size);
QPixmap Key(int size);

} // namespace AccessPictures
