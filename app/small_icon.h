// The clock's icon at the sizes menus, panels, task switchers and title
// bars show it: a design of its own, drawn directly at each size rather than
// the face scaled down, whose hairlines and date line would fade to nothing.
// It is a white dial in a navy ring, the hour marks in the face's green and
// two bold navy hands at ten past ten, without the date, the minute ticks or
// the second hand: the ring reads on a light ground, the dial on a dark one.
// It is the window's icon and the small sizes of the icon files the build
// writes; larger icons show the face itself.
#pragma once

#include "classlib/icon_pixels.h"

// The sizes the design is made for, in pixels.
constexpr int kSmallIconMinSize = 16;
constexpr int kSmallIconMaxSize = 48;

// The hands' directions, in degrees clockwise from twelve o'clock: ten past
// ten, the hands apart and clear of the marks at twelve, three and nine.
constexpr int kSmallIconHourAngle = 305;
constexpr int kSmallIconMinuteAngle = 60;

// The icon, `size` x `size` pixels with their alpha (see IconPixels), its
// edges anti-aliased. Every length is worked out at that size: the ring is a
// whole number of pixels wide, whole pixels from the border at its top,
// bottom, left and right, and the marks at twelve, three, six and nine,
// which lie along the row and the column through the centre, start and end
// on whole pixels. Those four marks show from 24 pixels on, all twelve from
// 32. `size` is at least 1; outside kSmallIconMinSize to kSmallIconMaxSize
// the design is drawn all the same, but it is not made for such sizes.
platform::IconPixels DrawSmallIcon(int size);
