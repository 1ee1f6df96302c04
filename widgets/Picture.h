#pragma once

#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>

// The picture that Keskaro's splash and about box and Veglinor's window show, with
// the fonts and texts of the labels drawn over it in white.
inline constexpr int KeskaroPictureWidth = 400;
inline constexpr int KeskaroPictureHeight = 271;

// Painted once, on first use; both need a QGuiApplication.
QPixmap keskaroPicture();
QImage keskaroPictureImage();

// "Keskaro" (19 pixels), "V1.0" (16 pixels) and the check message: a very heavy sans serif.
QFont pictureTitleFont(int pixelSize);
// The author's lines: a bold sans serif of 11 pixels.
QFont pictureSmallFont();

inline const QString KeskaroAuthorLine = QStringLiteral("L'équipe Keskaro, 2026");
inline const QString KeskaroEmailLine = QStringLiteral("keskaro@example.org");
