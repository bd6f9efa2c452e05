#include <algorithm>
#include <cctype>

#include "browserview/file_url.h"
#include "mainwindow/form1.h"
#include "setaside/form2.h"

namespace quadrivo {

using forms::resumeNext;

namespace {

std::string upperAscii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A long enumeration lets the window breathe this often, not once per entry.
constexpr std::int64_t kPumpIntervalMs = 15;

}  // namespace

void Form1::pumpEventsThrottled(std::int64_t& lastPumpMs) {
    std::int64_t now = platform_.clock.nowMs();
    if (now - lastPumpMs >= kPumpIntervalMs) {
        platform_.events.processEvents();
        lastPumpMs = platform_.clock.nowMs();
    }
}

void Form1::LoadFolder() {
    if (DoveShow.text().empty()) {
        return;
    }

    resumeNext([&] {
        form2().ListSI.clear();
        form2().ListNO.clear();
    });

    // A folder named like a picture (…/Vecchie_GIF) is taken for a file: its parent is
    // what gets enumerated.
    resumeNext([&] {
        std::string tail =
            FolderPath.size() >= 3 ? FolderPath.substr(FolderPath.size() - 3) : FolderPath;
        tail = upperAscii(tail);
        if (tail == "JPG" || tail == "GIF") {
            std::size_t cut = FolderPath.rfind(PathSep);
            if (!PathSep.empty() && cut != std::string::npos) {
                FolderPath.erase(cut);
            }
        }
    });

    // "\" is an ordinary character of a file name here, so only "/" is stripped; the
    // root "/" becomes the empty folder path and its entries read "/a.jpg".
    resumeNext([&] {
        if (endsWith(FolderPath, "/")) {
            FolderPath.pop_back();
            PathSep = "/";
        }
    });

    std::unique_ptr<platform::DirEnumeration> enumeration;
    resumeNext([&] {
        DirEntry.clear();
        enumeration = platform_.files.enumerate(FolderPath + FilePattern);
        DirEntry = enumeration->next().value_or("");
    });

    if (DirEntry.empty()) {
        resumeNext([&] {
            platform_.messages.show({this,
                                     "Controllare il percorso della\r\nCartella, es:   "
                                     "C:\\Immagini\\mie  ",
                                     "Errore", platform::MessageButtons::Ok,
                                     platform::MessageIcon::Critical, platform::MessageAnswer::Ok});
        });
        return;
    }

    resumeNext([&] { AddIfImage(); });
    std::int64_t lastPumpMs = platform_.clock.nowMs();
    while (enumeration) {
        resumeNext([&] { pumpEventsThrottled(lastPumpMs); });
        std::optional<std::string> next;
        resumeNext([&] { next = enumeration->next(); });
        DirEntry = next.value_or("");
        if (DirEntry.empty()) {
            break;
        }
        resumeNext([&] { AddIfImage(); });
    }

    resumeNext([&] {
        const std::int64_t count = DoveShow.listCount();
        for (ShowAtt = 0; ShowAtt < count; ++ShowAtt) {
            if (DoveShow.list(ShowAtt) == TargetPath) {
                break;
            }
        }
    });

    resumeNext([&] {
        ShowTot = DoveShow.listCount();
        Slab[1].setCaption("Tot=" + forms::str(ShowTot));
    });

    if (ShowTot > 0) {
        resumeNext([&] { menuSAvanti_Click(); });
    }

    resumeNext([&] { pause(); });

    resumeNext([&] {
        Form2& f2 = form2();
        f2.TotSI.setCaption(forms::str(f2.ListSI.listCount()));
        f2.TotNO.setCaption(forms::str(f2.ListNO.listCount()));
    });

    resumeNext([&] { Tastiera.setFocus(); });

    resumeNext([&] { BuildThumbsPage(); });
}

void Form1::AddIfImage() {
    std::size_t dot = DirEntry.find('.');
    if (dot == std::string::npos) {
        return;
    }
    // Everything after the first ".": a.b.jpg has the extension "B.JPG" and stays out.
    std::string extension = upperAscii(DirEntry.substr(dot + 1));
    if (extension == "JPG" || extension == "JPEG" || extension == "GIF" || extension == "BMP") {
        DoveShow.addItem(FolderPath + PathSep + DirEntry);
        form2().ListSI.addItem(DirEntry);
    }
}

void Form1::pause() {
    TempoSlide.setTimerEnabled(false);
    Slab[3].setCaption("Pausa");
}

void Form1::BuildThumbsPage() {
    // The page is written in one pass; a path can never change its markup, because the
    // four characters that could are written as entities.
    static const std::string kPiece1 = "<br><A HREF=\"";
    static const std::string kPiece3 = "\" >";
    static const std::string kPiece4 = "<IMG src=\"";
    static const std::string kPiece6to10 = "\" WIDTH=50 HEIGHT=50><br>";

    const auto& entries = DoveShow.items().items();
    std::size_t size = kThumbsHead.size() + kThumbsTail.size();
    for (const std::string& path : entries) {
        size += kPiece1.size() + kPiece3.size() + kPiece4.size() + kPiece6to10.size() +
                2 * path.size() + 16;
    }
    std::string page;
    page.reserve(size);
    page += kThumbsHead;
    for (const std::string& path : entries) {
        std::string safe = browserview::escapeMarkup(path);
        page += kPiece1;
        page += safe;
        page += kPiece3;
        page += kPiece4;
        page += safe;
        page += kPiece6to10;
    }
    page += kThumbsTail;
    ThumbsList.setText(std::move(page));

    if (DoveShow.listCount() > 0) {
        menuView.setEnabled(true);
        menuSlShow.setEnabled(true);
        menuStrumenti.setEnabled(true);
    }
}

}  // namespace quadrivo
