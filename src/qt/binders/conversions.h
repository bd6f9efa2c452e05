#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>
#include <string>

#include "forms/control.h"
#include "forms/controls.h"

namespace qtui {

QString qs(const std::string& s);

// A text as a one-line control shows it: each control character (a newline, a tab, an
// escape, which a file name may hold) as "?", so the whole name is seen on its line. Only
// the showing changes; the program keeps the text itself and opens files by it.
QString shownLine(const std::string& s);

// Captions are shown as written: "&" marks no mnemonic in them.
QString literalCaption(const std::string& s);

// A model colour as Qt's, nullopt for the platform's own colour.
std::optional<QColor> toQColor(forms::Color c);
QFont toQFont(const forms::Font& font);
Qt::Alignment toQAlignment(forms::Alignment a);

}  // namespace qtui
