#include <string>
#include <vector>

#include "forms/failure.h"
#include "forms/program_title.h"
#include "showlist/show_list.h"

namespace quadrivo {

namespace {

const std::string kDialogTitle = "Seleziona un file qualsiasi di questa Cartella";

std::string trimBlanks(const std::string& s) {
    std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    std::size_t last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

// The three file types: description and pattern list, each ended by NUL, and one more
// NUL after the last pair.
std::string filterText() {
    const std::string nul(1, '\0');
    return "Tutti i file immagine" + nul + "*.bmp;*.gif;*.jpg;*.jpeg" + nul + "File *.jpg;*.jpeg" +
           nul + "*.jpg;*.jpeg" + nul + "File *.gif" + nul + "*.gif" + nul + nul;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = s.find(sep, start);
        parts.push_back(
            s.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

// Reads the NUL-separated pairs back into the types the dialog offers.
std::vector<platform::FileType> parseFilter(const std::string& text) {
    std::vector<platform::FileType> types;
    std::vector<std::string> fields = split(text, '\0');
    for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        if (fields[i].empty()) {
            break;
        }
        types.push_back({fields[i], split(fields[i + 1], ';')});
    }
    return types;
}

std::string folderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file named by path, as an entry of folder.
std::string inFolder(const std::string& folder, const std::string& path) {
    std::string name = path.substr(path.rfind('/') + 1);
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

}  // namespace

std::string ShowList::AskImageFile(forms::Window& owner, const std::string& filter) {
    platform::FileDialogRequest request;
    request.owner = &owner;
    request.title = kDialogTitle;
    request.initialDir = platform_.files.currentDirectory();
    request.types = parseFilter(filter);
    request.typeIndex = dialogTypeIndex_;
    request.mustExist = true;

    platform::FileDialogResult result = platform_.fileDialog.openFile(request);
    dialogTypeIndex_ = result.typeIndex;
    FilterIndex = result.typeIndex;
    if (!result.accepted || result.path.empty()) {
        return {};
    }
    // The dialog leaves the chosen file's folder as the current directory. The path is
    // then named from that directory as the system reports it, so a folder reached
    // through a symbolic link still finds the chosen file among its entries.
    platform_.files.setCurrentDirectory(folderOf(result.path));
    return inFolder(platform_.files.currentDirectory(), result.path);
}

void ShowList::menuFileScegli_Click() {
    try {
        if (LastFolder.empty()) {
            LastFolder = platform_.files.currentDirectory();
        }
        platform_.files.setCurrentDirectory(LastFolder);
        std::string filter = filterText();
        ChosenFile = AskImageFile(c_.window, filter);
        LastFolder = platform_.files.currentDirectory();
        FolderPath = LastFolder;
        if (trimBlanks(ChosenFile).empty()) {
            return;
        }
        c_.menuFileScegli.setEnabled(false);
        TargetPath = ChosenFile;
        loadChosenFile();
    } catch (const forms::Failure&) {
        showInvalidImage();
    }
}

void ShowList::loadChosenFile() {
    if (ChosenFile.find('.') == std::string::npos) {
        throw forms::Failure("chosen path without \".\"");
    }
    switch (FilterIndex) {
        case 1:
            FilePattern = "/*.*";
            break;
        case 2:
            FilePattern = "/*.jpg";
            break;
        case 3:
            FilePattern = "/*.gif";
            break;
        default:
            break;
    }
    c_.DoveShow.setText(ChosenFile);
    LoadFolder();
}

void ShowList::showInvalidImage() {
    forms::resumeNext([&] {
        platform_.messages.show({&c_.window, "Immagine non valida", kProgramTitle,
                                 platform::MessageButtons::Ok, platform::MessageIcon::None,
                                 platform::MessageAnswer::Ok});
    });
}

void ShowList::openFromCommandLine(const std::string& file) {
    try {
        if (!platform_.files.isRegularFile(file)) {
            throw forms::Failure("not a file: " + file);
        }
        std::string path = file;
        if (path.empty() || path[0] != '/') {
            path = platform_.files.currentDirectory() + "/" + path;
        }
        platform_.files.setCurrentDirectory(folderOf(path));
        // As after a dialog confirmed on the first type.
        dialogTypeIndex_ = 1;
        FilterIndex = 1;
        LastFolder = platform_.files.currentDirectory();
        FolderPath = LastFolder;
        c_.menuFileScegli.setEnabled(false);
        ChosenFile = inFolder(LastFolder, path);
        TargetPath = ChosenFile;
        loadChosenFile();
    } catch (const forms::Failure&) {
        showInvalidImage();
    }
}

void ShowList::openFolderFromCommandLine(const std::string& folder) {
    std::string path = folder;
    if (path.empty() || path[0] != '/') {
        path = platform_.files.currentDirectory() + "/" + path;
    }
    // A folder that cannot be entered is still loaded by its name, so the user gets the
    // folder message of the loading rather than silence.
    forms::resumeNext([&] {
        platform_.files.setCurrentDirectory(path);
        path = platform_.files.currentDirectory();
    });
    dialogTypeIndex_ = 1;
    FilterIndex = 1;
    LastFolder = path;
    FolderPath = path;
    FilePattern = "/*.*";
    c_.menuFileScegli.setEnabled(false);
    ChosenFile.clear();
    TargetPath.clear();
    targetIsFirstEntry_ = true;
    folderAsGiven_ = true;
    c_.DoveShow.setText(path);
    LoadFolder();
}

void ShowList::menuFileAnnulla_Click() {
    c_.menuFileScegli.setEnabled(true);
    if (c_.DoveShow.text().empty()) {
        return;
    }
    events_.discarding();
    c_.DoveShow.clear();
    events_.hideStrip();
    c_.menuView.setEnabled(false);
    c_.menuSlShow.setEnabled(false);
    c_.menuStrumenti.setEnabled(false);
    c_.WebBrwI.Navigate2("about:blank");
    c_.WebBrwT.Navigate2("about:blank");
    c_.labelShow.setCaption(c_.DoveShow.text());
    // The captions stay as they were until the next show writes its own.
    showAtt_ = 0;
    showTot_ = 0;
}

}  // namespace quadrivo
