#pragma once

#include <QList>

// How a table as wide as its page shares that width among its columns, as
// the web engine lays out a table of automatic layout: every column gets at
// least its narrowest width (its longest word), the room beyond those goes
// to the columns that want more, in proportion to how much more they want,
// and room beyond every column's widest width (its text on one line) is
// shared in proportion to those widths. Widths include each cell's padding.
QList<double> tableColumnWidths(const QList<double> &narrowest, const QList<double> &widest, double width);
