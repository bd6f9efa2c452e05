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

// Captions are shown as written: "&" marks no mnemonic in them.
QString literalCaption(const std::string& s);

// A model colour as Qt's, nullopt for the platform's own colour.
std::optional<QColor> toQColor(forms::Color c);
QFont toQFont(const forms::Font& font);
Qt::Alignment toQAlignment(forms::Alignment a);

}  // namespace qtui
