/*
 * Holds the built-in instructions as Italian prose and joins them into one markup string. Small
 * helpers wrap the title and section names, pageLines() keeps the page as a list, and
 * instructionsPage() glues the list together on its first call and hands out the same string
 * afterwards. The result is a fragment without html or body tags, since
 * Help::menuHelpRegole_Click() writes the Info box's text as the inner HTML of an element already
 * on the page.
 */
#include <string>
#include <vector>

#include "help/help.h"

namespace quadrivo {

namespace {

// The text goes in unescaped, so it must already be fit for markup: a bare angle bracket in it
// would be read as a tag. The tags close in the reverse order of opening; a font or center left
// open would carry its effect into the sections below.
std::string title(const std::string& text) {
    return "<font color=red><h2><center>" + text + "</center></h2></font>";
}

// Wraps like title(), one step smaller and not centred. A heading is a block element and takes a
// line of its own, so the paragraph before it needs no break at its end.
std::string heading(const std::string& text) {
    return "<font color=red><h4>" + text + "</h4></font>";
}

// The page, one line of the text per entry. The view ignores the line ends; they keep
// the text readable where it is held. Paragraphs within a section are separated by
// "<br>"; "<" and ">" in the prose are written as entities.
const std::vector<std::string>& pageLines() {
    // A comma ends an entry, while literals that merely follow one another are joined into one. A
    // comma lost between two prose entries would still build and silently merge them. Joining adds
    // no space, so each partial literal has to bring its own. The prose also states behaviour that
    // lives elsewhere, such as the 10 % steps, which are the factors 1.1 and 0.9 that ImageView
    // passes to zoom(); a change there needs one here.
    static const std::vector<std::string> lines = {
        title("Istruzioni di utilizzo di Quadrivo"),
        "Quadrivo mostra le immagini (jpg, gif e altre) conservate nel computer, permette di "
        "sceglierle e di farle scorrere come in uno slideshow, adattandone le dimensioni alle "
        "scelte dell'utente. Per mostrarle non usa programmi esterni: le disegna in una "
        "propria vista di tipo browser, incorporata nella finestra.",

        heading("INIZIO"),
        "Con il comando \"Scegli e carica File immagine\" del menu File si sceglie la cartella "
        "delle immagini e, in essa, il file da vedere per primo. Tutti i file del tipo scelto "
        "(jpg/jpeg, gif, bmp) presenti nella cartella vengono aggiunti alla lista delle "
        "immagini e, se tutto è andato bene, viene mostrata l'immagine scelta.<br>",
        "Alle altre immagini si arriva dai menu oppure con i tasti acceleratori (il menu \"?\", "
        "voce \"Acceleratori\", ne dà l'elenco).",

        heading("AVANZAMENTO"),
        "Il nome di ogni immagine mostrata è scritto nella casella \"Cartella/File\" sotto la "
        "barra dei menu; il suo elenco a discesa contiene tutti i nomi caricati. La barra di "
        "stato in basso a sinistra mostra il totale delle immagini (Tot=) e la posizione di "
        "quella corrente (Att=, FINE sull'ultima).<br>",
        "Invio e Backspace vanno avanti e indietro nell'ordine alfabetico dei nomi dei file. "
        "A qualsiasi immagine si arriva direttamente con un clic sul suo nome nell'elenco a "
        "discesa o sulla sua miniatura.<br>",
        "Trascorsi i secondi scelti nella casella \"Intervallo\" (da 1 a 10) segue da sola "
        "l'immagine successiva, a meno che la barra di stato non mostri \"Pausa\".",

        heading("MINIATURE"),
        "\"Mostra Anteprime\" nel menu \"Visualizza\", oppure F2, dedica la fascia sinistra "
        "della finestra alle miniature di tutte le immagini caricate; un secondo F2 le "
        "nasconde.<br>",
        "Le miniature scorrono in modo da tenere in vista quella dell'immagine corrente; se si "
        "sono allontanate, il tasto q la riporta in vista.",

        heading("PAUSA"),
        "Un clic sull'immagine mette o toglie la pausa, che ferma l'avanzamento automatico.<br>",
        "Trascinare l'immagine con il mouse non è un clic: la pausa resta com'era.<br>",
        "Alcune azioni mettono in pausa d'autorità: Backspace, la chiamata di queste "
        "istruzioni, l'apertura della lista delle immagini accantonate, l'accantonamento e la "
        "cancellazione di un'immagine e altre ancora. Invio toglie la pausa.",

        heading("DIMENSIONI IMMAGINE"),
        "Ogni pressione di + ingrandisce l'immagine corrente di un ulteriore 10 %, ogni "
        "pressione di - la riduce di un ulteriore 10 %, e 0 la riporta alle sue dimensioni "
        "naturali.<br>",
        "Valgono i tasti + e - sia della tastiera principale sia del tastierino numerico; lo 0 "
        "è quello della tastiera principale.",
        "<br>Tenendo premuto Ctrl, la rotellina del mouse fa lo stesso: ogni scatto in avanti "
        "ingrandisce come +, ogni scatto all'indietro riduce come -.",
        "<br>Un'immagine più grande della finestra si sposta trascinandola con il mouse, mentre il "
        "puntatore mostra una mano; la rotellina la fa scorrere in verticale e, tenendo premuto "
        "Maiusc, in orizzontale.",

        heading("IMMAGINE A TUTTO SCHERMO"),
        "La modalità a tutto schermo ingrandisce o riduce automaticamente ogni immagine per "
        "usare tutto lo schermo; il menu \"Slideshow\" offre le scelte per le immagini più "
        "grandi o più piccole dello schermo (\"Riduci le grandi\", \"Ingrandisci le "
        "piccole\"). Esc accende e spegne la modalità.<br>",
        "In questa modalità i menu, l'elenco a discesa dei nomi, la fascia delle miniature e "
        "la barra di stato sono nascosti; il nome dell'immagine corrente resta scritto nella "
        "fascia in basso, e + - 0 funzionano ancora, anche se ingrandire oltre lo schermo ha "
        "poco senso.",

        heading("ACCANTONARE E ELIMINARE IMMAGINI"),
        "Il tasto z manda l'immagine corrente nel Cestino del desktop oppure la cancella subito "
        "dal "
        "disco, dopo una conferma, secondo la scelta fatta nel menu \"Strumenti\", voce "
        "\"Regole per le Cancellazioni...\". Il tasto a invece la mette soltanto da parte "
        "(la accantona): non viene più mostrata in questo giro dello show, ma il file resta "
        "dov'è.<br>",
        "Se il file non si può togliere (in quel posto non c'è un Cestino o il Cestino lo "
        "rifiuta, la cartella è protetta, il nome è troppo lungo), un messaggio dice quale file "
        "e perché, e l'immagine resta nello show al suo posto: nulla viene cancellato al posto "
        "del Cestino.<br>",
        "La voce \"Annulla ultima eliminazione\" del menu \"Strumenti\" riporta l'ultima "
        "immagine mandata nel Cestino con z nella sua cartella e nello show, al suo posto; "
        "ripetendola tornano anche quelle prima, dall'ultima alla prima. Se nel frattempo un "
        "altro file ha preso il suo nome, l'immagine resta nel Cestino e un messaggio lo dice. "
        "Le immagini cancellate subito dal disco non si possono recuperare.<br>",
        "Quando la voce \"Anche i file RAW gemelli\" del menu \"Strumenti\" è spuntata "
        "(all'avvio non lo è), accantonare, eliminare, rimettere nello show e eliminare alla "
        "chiusura valgono anche per i gemelli di ogni immagine: i file della stessa cartella "
        "con lo stesso nome fino all'ultimo punto e un'estensione RAW (CR2, CR3, NEF, NRW, ARW, "
        "SR2, DNG, RAF, ORF, RW2, PEF, SRW, X3F, maiuscole o minuscole) o .xmp, e il file "
        "con il nome intero dell'immagine seguito da .xmp. I gemelli non vengono mai mostrati; "
        "nella lista delle immagini accantonate accanto al nome compare quanti sono, per "
        "esempio \"IMG_0001.JPG (+2)\". Nel Cestino ogni gemello è un file a sé, e "
        "\"Annulla ultima eliminazione\" li riporta insieme alla loro immagine.<br>",
        "F3 mostra la lista delle immagini accantonate accanto a quella delle immagini "
        "correnti, con un'anteprima del nome su cui si fa clic: con \"&lt;-\" un'immagine "
        "accantonata torna nello show, con \"-&gt;\" se ne accantonano altre. Mentre la "
        "lista è aperta la finestra principale resta nascosta; chiudendo la lista si torna "
        "allo show, in pausa.<br>",
        "Alla chiusura del programma, se ci sono immagini accantonate, un messaggio chiede se "
        "mantenerle (\"Mantienile ?\"): rispondendo Sì restano nella loro cartella e, con le "
        "altre, ritornano la "
        "prossima volta che si usa il programma; rispondendo No vanno nel Cestino o vengono "
        "cancellate dal disco, secondo la stessa scelta del menu \"Strumenti\".",

        heading("CORREZIONE DEL RAPPORTO L/A"),
        "Uno schermo il cui rapporto larghezza/altezza è diverso da 4/3, quando la "
        "risoluzione impostata non corrisponde alle sue proporzioni, schiaccia o allarga le "
        "finestre e il loro contenuto, cosa che disturba quando si guardano fotografie.<br>",
        "Con la voce \"Correzione rapporto L/A\" del menu \"Strumenti\" di Quadrivo si imposta "
        "un fattore di correzione, che si trova facilmente provando le alternative proposte.",

        "<br><br><center>(F1 = FINE)</center>",
    };
    // The list is a function-local static that lives until the program ends, so a reference is
    // enough and instructionsPage() reads it without a copy.
    return lines;
}

}  // namespace

// The returned reference stays valid until program exit, so a caller may keep it, and repeated
// calls neither rebuild nor copy the page.
const std::string& Help::instructionsPage() {
    // The static runs this lambda once, at the first call, and the language makes concurrent first
    // calls wait for it. Calling the lambda on the spot lets the finished string be const although
    // it is built in steps. If building threw, for lack of memory say, the static would stay
    // uninitialised and the next call would try again.
    static const std::string page = [] {
        std::string text;
        for (const std::string& line : pageLines()) {
            // The separator goes before a line, and just when something precedes it, so the page
            // neither starts nor ends with a line end: entries A, B, C give A, CR LF, B, CR LF, C.
            // Testing the text instead of an index relies on the first entry not being empty; it
            // is the title, which has at least its tags.
            if (!text.empty()) {
                text += "\r\n";
            }
            text += line;
        }
        return text;
    }();
    return page;
}

}  // namespace quadrivo
