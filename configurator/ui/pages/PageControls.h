#pragma once
// Building blocks of the pages: controls that carry their form names, and compact grids (the main window gives
// each page about 500 x 360 pixels).

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text);
// A caption the form does not name.
QLabel* MakeCaption(QWidget* parent, const QString& text);
// maxLength 0 keeps the box unlimited; a limited box is as wide as its longest text.
QLineEdit* MakeEdit(QWidget* parent, const char* name, int maxLength);
// Narrows a box to what the given number of characters needs.
void FitEditWidth(QLineEdit* edit, int chars);
QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items);
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption);
QGroupBox* MakeGroup(QWidget* parent, const char* name, const QString& title);

QGridLayout* MakeCompactGrid(QWidget* owner);

// Puts a caption and its field side by side, the field at its own width; the caption becomes the field's buddy,
// so screen readers name the field after it and the caption's mnemonic focuses the field.
void AddCaptionedField(QGridLayout* grid, int row, int column, QLabel* caption, QWidget* field);
// The same with the field followed by its own buttons in fieldRow.
void AddCaptionedField(QGridLayout* grid, int row, int column, QLabel* caption, QWidget* field, QLayout* fieldRow);
