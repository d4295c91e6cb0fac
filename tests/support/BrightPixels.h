// Counts what a subtitle line adds to a picture: bright pixels in its bottom quarter.
#pragma once

#include <QImage>

namespace norla::test {

inline int BrightPixelsAtTheBottom(const QImage& picture) {
    int bright = 0;
    for (int y = picture.height() * 3 / 4; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y).lightness() > 128)
                ++bright;
        }
    }
    return bright;
}

// Bright pixels anywhere: a picture shows, not a black widget.
inline int BrightPixels(const QImage& picture) {
    int bright = 0;
    for (int y = 0; y < picture.height(); y += 2) {
        for (int x = 0; x < picture.width(); x += 2) {
            if (picture.pixelColor(x, y).lightness() > 64)
                ++bright;
        }
    }
    return bright;
}

}  // namespace norla::test
