#pragma once

class QLabel;
class QWidget;

// The white texts drawn over Keskaro's picture in the about box and the splash.
struct PictureLabels {
    QLabel* Label1 = nullptr; // the name of the program
    QLabel* Label2 = nullptr; // its version
    QLabel* Label3 = nullptr; // the author and the year
    QLabel* Label4 = nullptr; // the author's e-mail address
};

// Puts the labels over the picture shown by `picture`, which owns them.
PictureLabels addPictureLabels(QWidget* picture);

// Shows Keskaro's picture in `image` at the top left of `window`, which takes the
// picture's size, with the labels over it.
PictureLabels showPicture(QWidget* window, QLabel* image);
