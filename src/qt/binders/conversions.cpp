#include "qt/binders/conversions.h"

#include <QApplication>
#include <QPalette>

namespace qtui {

namespace {

// System colours 0x800000nn by their Windows index, as palette roles of this desktop.
std::optional<QPalette::ColorRole> systemRole(unsigned index) {
    switch (index) {
        case 0:
            return QPalette::Mid;  // scroll bar
        case 1:
            return QPalette::Dark;  // desktop
        case 2:
            return QPalette::Highlight;  // active caption
        case 3:
            return QPalette::Mid;  // inactive caption
        case 4:
            return QPalette::Window;  // menu
        case 5:
            return QPalette::Base;  // window background
        case 6:
            return QPalette::Shadow;  // window frame
        case 7:
            return QPalette::WindowText;  // menu text
        case 8:
            return QPalette::Text;  // window text
        case 9:
            return QPalette::HighlightedText;  // caption text
        case 10:
            return QPalette::Window;  // active border
        case 11:
            return QPalette::Window;  // inactive border
        case 12:
            return QPalette::Mid;  // application workspace
        case 13:
            return QPalette::Highlight;  // highlight
        case 14:
            return QPalette::HighlightedText;  // highlighted text
        case 15:
            return QPalette::Button;  // button face
        case 16:
            return QPalette::Dark;  // button shadow
        case 17:
            return QPalette::PlaceholderText;  // grey text
        case 18:
            return QPalette::ButtonText;  // button text
        case 19:
            return QPalette::PlaceholderText;  // inactive caption text
        case 20:
            return QPalette::Light;  // button highlight
        case 21:
            return QPalette::Shadow;  // 3D dark shadow
        case 22:
            return QPalette::Midlight;  // 3D light
        case 23:
            return QPalette::ToolTipText;  // tool tip text
        case 24:
            return QPalette::ToolTipBase;  // tool tip background
        default:
            return std::nullopt;
    }
}

}  // namespace

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

QString shownLine(const std::string& s) {
    QString text = qs(s);
    for (QChar& c : text) {
        if (c.category() == QChar::Other_Control) {  // C0, DEL and C1
            c = QLatin1Char('?');
        }
    }
    return text;
}

QString literalCaption(const std::string& s) {
    QString text = qs(s);
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

std::optional<QColor> toQColor(forms::Color c) {
    if (c == forms::kDefaultColor) {
        return std::nullopt;
    }
    if ((c & 0xFF000000u) == 0x80000000u) {
        if (auto role = systemRole(c & 0xFFu)) {
            return QApplication::palette().color(*role);
        }
        return std::nullopt;
    }
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

QFont toQFont(const forms::Font& font) {
    QFont f;
    if (!font.name.empty()) {
        f.setFamilies({qs(font.name)});
    }
    if (font.size > 0) {
        f.setPointSizeF(font.size);
    }
    if (font.bold) {
        f.setBold(true);
    }
    return f;
}

Qt::Alignment toQAlignment(forms::Alignment a) {
    switch (a) {
        case forms::Alignment::Center:
            return Qt::AlignHCenter | Qt::AlignTop;
        case forms::Alignment::Right:
            return Qt::AlignRight | Qt::AlignTop;
        case forms::Alignment::Left:
            break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

}  // namespace qtui
