#pragma once
// An icon that holds every drawing of an embedded picture and gives the one for the pixel ratio
// it is painted at, so a button shows the drawing fit for whatever screen it is on now. Each
// drawing is unpacked the first time a screen asks for it.

#include <QIcon>

QIcon pictureIcon(const char* name);

// The program's icon at every size it is drawn at; a null icon if the stored one is damaged.
QIcon programIcon();
