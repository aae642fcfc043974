// SPDX-License-Identifier: MIT
#pragma once

// What a screen reader sees of the grid: a table of the rows it shows, one
// column per grid column, the column titles as headers, each cell's display
// text, and the current cell as the focused, selected one. Not installed:
// the grid's own.

class QAccessibleEvent;
class QAccessibleInterface;
class QObject;
class QString;

namespace dbw {

class TDBGrid;

// The accessible interface of a grid, for Qt's factory.
QAccessibleInterface* GridAccessibleFactory(const QString& class_name, QObject* object);

// Tells assistive technology that the grid's current cell changed: a focus
// event on the cell while the grid has the keyboard, a selection event
// always.
void NotifyCurrentCell(TDBGrid& grid);

// Where the grid's events go: QAccessible::updateAccessibility, which hands
// them on only while assistive technology listens; a test puts its own
// recorder here. Returns the one before.
using TAccessibleSink = void (*)(QAccessibleEvent* event);
TAccessibleSink SetGridAccessibleSink(TAccessibleSink sink);

}  // namespace dbw
