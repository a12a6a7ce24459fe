// The data-use notice of the photometer browser and its message dialog.
#include "photometer/browser.h"
#include "photometer/browser_windows.h"
#include "photometer/qimo_look.h"
#include "photometer/settings.h"

#include "app/app.h"
#include "app/state_file.h"
#include "app/display.h"
#include "app/form_menus.h"
#include "app/forms.h"

#include <Xm/BulletinB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

// 1 while the notice waits for an answer, not once it is accepted: accept_panel sets it when it
// shows the notice, ACCEPT_QIMO clears it after saving the date.
int ACCEPTATION = 0;

// The notice, then the browser's manual in English and in French.
char WARNING_AERONET[] =
    "WARNING! PLEASE READ THE FOLLOWING :\n"
    "\n"
    "The data you are about to download result from the joint work of the\n"
    "AERONET team and of many collaborators around the world.\n"
    "Each site has a Principal Investigator (PI): the person who deployed the\n"
    "instrument, maintains it and collects its data. The PI has priority use of\n"
    "the data of the site and is entitled to be told of any other use of them.\n"
    "If you intend to use these data, please contact the PI of the site by\n"
    "e-mail before doing so.\n"
    "\n"
    "NOTICE TO INVESTIGATORS:\n"
    "To keep the database sound, and to be fair to those who contributed to it,\n"
    "publishing with these data requires offering authorship to the PI or PIs\n"
    "of the sites used.\n"
    "\n"
    "IF YOU DO NOT ACCEPT THIS CONDITION, PLEASE LEAVE THIS PANEL WITH \"EXIT\".\n"
    "\n"
    "Full information on the network: https://photometer-network.example.org/\n"
    "\n"
    "Please send your comments on this interface to its authors:\n"
    "   Browser maintainer  (photometer browser team)  browser@example.org\n"
    "   Network liaison     (photometer browser team)  liaison@example.org\n"
    "   Documentation       (photometer browser team)  documentation@example.org\n"
    "\n"
    "#==============================================================================\n"
    "#==============================================================================\n"
    "Qimo - Version                                      \n"
    "\n"
    "                      QIMO : the photometer network browser\n"
    "\n"
    "PURPOSE\n"
    "  Qimo downloads AERONET sun-photometer data from the network's databases,\n"
    "  interactively from this window or from a command file without display.\n"
    "\n"
    "SYNOPSIS\n"
    "  Qimo [-Zoom percent] [-Dir directory] [command file]\n"
    "\n"
    "OPTIONS\n"
    "  -Zoom percent  scales every widget of the window by the given percentage\n"
    "                 (the font size of the resource file then needs adjusting).\n"
    "  -Dir directory output directory of the result files and of the plots.\n"
    "\n"
    "SERVER MENU\n"
    "  Two identical databases are offered, one in France \"(VXN) FRANCE\" and one\n"
    "  in the USA \"(PELKARN)USA\". You may switch from one to the other at any\n"
    "  time.\n"
    "\n"
    "DATA TYPE MENU\n"
    "  Optical thickness, Size distribution, Refraction index, Polarization and\n"
    "  All data. The plot options work only with \"All data\" or\n"
    "  \"Optical thickness\".\n"
    "\n"
    "EXTRACTION TYPE MENU\n"
    "  Photometer selection : the data of one site for a date and an hour; an\n"
    "                         empty hour field asks for the whole day.\n"
    "  Area selection       : the data of every site inside a latitude and\n"
    "                         longitude box, for a date and an hour. Type the\n"
    "                         box in or draw it on the map. When the map shows\n"
    "                         no site, press \"Show Photometers list\" first.\n"
    "\n"
    "SHOW MAP\n"
    "  A world map of the sites operating on the chosen day: yellow sites have\n"
    "  no polarization data, magenta sites have some.\n"
    "\n"
    "SAVE ON DISK\n"
    "  Appends the result area to the file \"QimoResult\" of the output\n"
    "  directory.\n"
    "\n"
    "KURVEX PLOTS\n"
    "  Four plot windows: Angstrom coefficients, optical thickness, Dubovik\n"
    "  size distribution and polarization ratio. Each has its Print menu; a\n"
    "  plot can be extracted to the text file \"ExtractDATA\", for example:\n"
    "      # curve 1\n"
    "      36000 0.125\n"
    "      36930 0.131\n"
    "  and the printer is set up from the same menu.\n"
    "\n"
    "KURVEX PRINTS\n"
    "  Writes command files for the stand-alone plotting program, which is run\n"
    "  at once when it is installed and produces a PostScript page.\n"
    "\n"
    "SHOW PHOTOMETERS LIST\n"
    "  Lists the sites operating on the date with their number, name, location\n"
    "  and number of measurements. A click on a line copies that site into the\n"
    "  window.\n"
    "\n"
    "CLEAR TEXT   empties the result area.\n"
    "ABOUT        shows this text.\n"
    "CHECK DB     forces the transfer from the database instead of the local\n"
    "             cache.\n"
    "\n"
    "COMMAND FILE MODE\n"
    "  Without display; results go to the standard output and PostScript pages\n"
    "  are made through the plotting program. Keywords, one a line, \"#\" starts\n"
    "  a comment:\n"
    "      SERVER      VXN | PELKARN\n"
    "      SELECT      REALTIMECLOUDSCREENEDDATA | QUALITYASSURED\n"
    "      SETKURVEX   / UNSETKURVEX\n"
    "      LIST        dd/mm/yyyy\n"
    "      PHOTOMETER  number name dd/mm/yyyy hour\n"
    "      AREA        lat_from lat_to lon_from lon_to dd/mm/yyyy hour\n"
    "  Example:\n"
    "      # two requests on the French server\n"
    "      SERVER      VXN\n"
    "      SELECT      QUALITYASSURED\n"
    "      LIST        03/11/1999\n"
    "      PHOTOMETER  79 Vorlane 03/11/1999 11\n"
    "      AREA        40 50 -5 10 03/11/1999 0\n"
    "\n"
    "#==============================================================================\n"
    "#==============================================================================\n"
    "\n"
    "                 QIMO : le navigateur du reseau de photometres\n"
    "\n"
    "OBJET\n"
    "  Qimo telecharge les donnees des photometres solaires AERONET depuis les\n"
    "  bases du reseau, de facon interactive depuis cette fenetre ou depuis un\n"
    "  fichier de commandes sans affichage.\n"
    "\n"
    "SYNOPSIS\n"
    "  Qimo [-Zoom pourcentage] [-Dir repertoire] [fichier de commandes]\n"
    "\n"
    "OPTIONS\n"
    "  -Zoom pourcentage  met a l'echelle tous les elements de la fenetre (la\n"
    "                     taille des polices du fichier de ressources doit\n"
    "                     alors etre ajustee).\n"
    "  -Dir repertoire    repertoire de sortie des fichiers de resultats et des\n"
    "                     graphiques.\n"
    "\n"
    "MENU SERVEUR\n"
    "  Deux bases identiques sont proposees, l'une en France \"(VXN) FRANCE\",\n"
    "  l'autre aux Etats-Unis \"(PELKARN)USA\". On peut passer de l'une a l'autre\n"
    "  a tout moment.\n"
    "\n"
    "MENU TYPE DE DONNEES\n"
    "  Epaisseur optique, Distribution en taille, Indice de refraction,\n"
    "  Polarisation et Toutes donnees. Les options de trace ne fonctionnent\n"
    "  qu'avec \"All data\" ou \"Optical thickness\".\n"
    "\n"
    "MENU TYPE D'EXTRACTION\n"
    "  Selection d'un photometre : les donnees d'un site pour une date et une\n"
    "                              heure ; un champ d'heure vide demande la\n"
    "                              journee entiere.\n"
    "  Selection d'une zone      : les donnees de tous les sites d'une boite en\n"
    "                              latitude et longitude, pour une date et une\n"
    "                              heure. Tapez la boite ou tracez-la sur la\n"
    "                              carte. Si la carte ne montre aucun site,\n"
    "                              appuyez d'abord sur \"Show Photometers list\".\n"
    "\n"
    "SHOW MAP\n"
    "  Carte du monde des sites en service le jour choisi : en jaune les sites\n"
    "  sans donnees de polarisation, en magenta ceux qui en ont.\n"
    "\n"
    "SAVE ON DISK\n"
    "  Ajoute la zone de resultats au fichier \"QimoResult\" du repertoire de\n"
    "  sortie.\n"
    "\n"
    "KURVEX PLOTS\n"
    "  Quatre fenetres de trace : coefficients d'Angstrom, epaisseur optique,\n"
    "  distribution en taille de Dubovik et taux de polarisation. Chacune a son\n"
    "  menu Print ; un trace peut etre extrait dans le fichier texte\n"
    "  \"ExtractDATA\", par exemple :\n"
    "      # curve 1\n"
    "      36000 0.125\n"
    "      36930 0.131\n"
    "  et l'imprimante se regle depuis le meme menu.\n"
    "\n"
    "KURVEX PRINTS\n"
    "  Ecrit des fichiers de commandes pour le programme de trace autonome,\n"
    "  lance aussitot s'il est installe, qui produit une page PostScript.\n"
    "\n"
    "SHOW PHOTOMETERS LIST\n"
    "  Liste les sites en service a la date avec leur numero, leur nom, leur\n"
    "  position et leur nombre de mesures. Un clic sur une ligne recopie ce site\n"
    "  dans la fenetre.\n"
    "\n"
    "CLEAR TEXT   vide la zone de resultats.\n"
    "ABOUT        affiche ce texte.\n"
    "CHECK DB     force le transfert depuis la base au lieu du cache local.\n"
    "\n"
    "MODE FICHIER DE COMMANDES\n"
    "  Sans affichage ; les resultats vont sur la sortie standard et les pages\n"
    "  PostScript sont faites par le programme de trace. Mots-cles, un par\n"
    "  ligne, \"#\" commence un commentaire :\n"
    "      SERVER      VXN | PELKARN\n"
    "      SELECT      REALTIMECLOUDSCREENEDDATA | QUALITYASSURED\n"
    "      SETKURVEX   / UNSETKURVEX\n"
    "      LIST        jj/mm/aaaa\n"
    "      PHOTOMETER  numero nom jj/mm/aaaa heure\n"
    "      AREA        lat_de lat_a lon_de lon_a jj/mm/aaaa heure\n"
    "  Exemple :\n"
    "      # deux requetes sur le serveur francais\n"
    "      SERVER      VXN\n"
    "      SELECT      QUALITYASSURED\n"
    "      LIST        03/11/1999\n"
    "      PHOTOMETER  79 Vorlane 03/11/1999 11\n"
    "      AREA        40 50 -5 10 03/11/1999 0\n"
    "\n";

namespace {

using C = Qimo_lookContext;

// ".DATE" is appended as it stands with no "/" added, so user_dir has to end in one for the file
// to lie inside that directory.
std::string date_file() { return std::string(COMPUTER.user_dir) + ".DATE"; }

// Shows or hides the window of a widget without unmanaging it, so it keeps its place in the
// layout. An unrealized widget has no window yet and is skipped, as is a null one.
void map(Widget w, bool on) {
    if (!w || !XtIsRealized(w)) return;
    if (on) XtMapWidget(w);
    else XtUnmapWidget(w);
}

// Each member pointer names a field of the context, and c->*m fetches the widget it holds, so one
// call switches a whole group. `c` must not be null; a null widget in the list is passed over by
// map.
void map_all(Qimo_lookContext *c, std::initializer_list<Widget C::*> members, bool on) {
    for (Widget C::*m : members) map(c->*m, on);
}

void show_notice_text(Widget text) {
    if (!text) return;
    // Position 0 brings the view back to the first line in case the text had been scrolled down.
    XmTextSetTopCharacter(text, 0);
    // The widget keeps its own copy, so a later change to WARNING_AERONET shows only after another
    // call.
    XmTextSetString(text, WARNING_AERONET);
}

}  // namespace

// Writes today's local date with the month first, unlike INPUT.date: 3 November 1999 gives
// "11/03/1999". `out` needs 11 bytes. accept_panel and ACCEPT_QIMO both take the date from here,
// so the saved text and the text it is compared with share one format; change it for both or
// neither.
void GET_DATEJMA(char *out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[40];
    // tm_mon counts from 0 and tm_year from 1900, hence the two additions.
    std::snprintf(text, sizeof text, "%2.2d/%2.2d/%4.4d", local.tm_mon + 1, local.tm_mday,
                  local.tm_year + 1900);
    std::memcpy(out, text, 10);
    out[10] = '\0';
}

// Shows the notice once a day: if the date file holds today's date, the notice widgets are hidden
// and the browser is left as it is; otherwise the working widgets give way to the notice. A file
// that is absent, empty or from another day leads to the notice, so acceptance ends at local
// midnight. ACCEPT_QIMO is the counterpart that saves the date and switches the panels back.
void accept_panel() {
    Qimo_lookContext *c = qimo_look();
    if (!c) return;
    if (FILE *f = gryvane::open_state_file(date_file().c_str(), 4096)) {
        char today[16], saved[128] = "";
        GET_DATEJMA(today);
        // The width of 127 leaves room for the terminator in `saved`. An empty file gives EOF
        // instead of 1 and so counts as not accepted.
        const int got = std::fscanf(f, "%127s", saved);
        std::fclose(f);
        // This path returns without touching ACCEPTATION or the working widgets.
        if (got == 1 && std::strcmp(today, saved) == 0) {
            map_all(c, {&C::UxpushButton9, &C::UxpushButton10, &C::UxscrolledWindow3}, false);
            return;
        }
    }
    // Both UxbulletinBoard1 and UxbulletinBoard3 are hidden here, because either may be the one on
    // view depending on INPUT.mode.
    map_all(c,
            {&C::UxpushButton1, &C::UxpushButton2, &C::UxpushButton7, &C::UxpushButton8,
             &C::UxbulletinBoard1, &C::UxbulletinBoard3, &C::UxbulletinBoard2, &C::UxdrawingArea1,
             &C::Uxmenu1, &C::Uxmenu3, &C::Uxlabel5, &C::Uxlabel18, &C::UxscrolledWindow1},
            false);
    map_all(c, {&C::UxpushButton9, &C::UxpushButton10, &C::UxscrolledWindow3}, true);
    show_notice_text(c->UxscrolledText2);
    ACCEPTATION = 1;
}

// Undoes the panel switch of accept_panel, saves today's date so that the notice stays away until
// tomorrow, then opens the site window. Without a browser context the widget part is skipped, but
// the date is still saved.
void ACCEPT_QIMO() {
    Qimo_lookContext *c = qimo_look();
    if (c) {
        map_all(c, {&C::UxpushButton9, &C::UxpushButton10, &C::UxscrolledWindow3}, false);
        // One of the two request boards comes back: UxbulletinBoard3 in mode 1, UxbulletinBoard1
        // in the others. The rest of the list has to match what accept_panel hides, or a widget
        // would stay out of sight after acceptance.
        map_all(c,
                {&C::UxpushButton1, &C::UxpushButton2, &C::UxpushButton7, &C::UxpushButton8,
                 INPUT.mode == 1 ? &C::UxbulletinBoard3 : &C::UxbulletinBoard1, &C::UxbulletinBoard2,
                 &C::Uxmenu1, &C::Uxmenu3, &C::Uxlabel5, &C::Uxlabel18, &C::UxscrolledWindow1},
                true);
    }
    char today[16];
    GET_DATEJMA(today);
    // A reader never sees half a date: the file is replaced whole.
    if (!gryvane::write_settings_file(date_file().c_str(), today, std::strlen(today), 0644)) return;
    // Cleared before the call below, so that code run from there already finds the notice
    // answered.
    ACCEPTATION = 0;
    QIMOcreate_main_photometers(0);
}

// Hides the window of slot 0 without destroying it: `created` and `widget` keep their values. The
// date file is not written, so leaving from the notice does not count as accepting it. A second
// call finds `shown` at 0 and does nothing.
void EXIT_QIMO() {
    if (W_zelmarstate[0].shown && W_zelmarstate[0].widget) {
        UxPopdownInterface(W_zelmarstate[0].widget);
        W_zelmarstate[0].shown = 0;
    }
}

// Puts the same text as the notice, manual included, into UxscrolledText1 instead of
// UxscrolledText2; without a browser context it does nothing.
void QIMO_WarningAction() {
    if (Qimo_lookContext *c = qimo_look()) show_notice_text(c->UxscrolledText1);
}

// Fills the blanks after the first "Version" of WARNING_AERONET with the version and its date. It
// writes into the array itself, which therefore must stay a char array and not become a pointer to
// a literal. Call it before the text is handed to a widget. The length does not change, and a
// second call writes the same bytes again.
void photometer::Include_version_manual() {
    char *v = std::strstr(WARNING_AERONET, "Version");
    // The last byte written is at offset 25 (16 + 10 - 1), so at least 26 characters must follow
    // from the "V" on; with fewer the text is left alone.
    if (!v || std::strlen(v) < 26) return;
    // "Version" takes offsets 0 to 6 and two blanks follow; the number then fills 9 to 11, and
    // four blanks separate it from the date at 16.
    std::memcpy(v + 9, "1.5", 3);
    std::memcpy(v + 16, "17/07/2006", 10);
}

// The message dialog.
struct Qimo_messageContext {
    // The form, parent of the three widgets below; its own parent is the shell that bears the
    // title.
    Widget UxQimo_message;
    // Shows the message; QIMO_message replaces its text at every call.
    Widget Uxlabel153;
    Widget UxpushButton96;
    Widget Uxlabel154;
};
// Set by create_Qimo_message and tried first by message_record.
Qimo_messageContext *UxQimo_messageContext = nullptr;

namespace {

const gryvane::ContextBinder onMessage(
    gryvane::context_slot<Qimo_messageContext, &UxQimo_messageContext>());

// Finds the record of the dialog: the global pointer if set, else the context attached to the
// widget of slot 2. Null when there is no dialog, so callers have to test the result.
Qimo_messageContext *message_record() {
    if (UxQimo_messageContext) return UxQimo_messageContext;
    const WindowSlot &slot = W_zelmarstate[2];
    if (!slot.created || !slot.widget) return nullptr;
    // The cast holds only as long as slot 2 is kept for this dialog.
    return static_cast<Qimo_messageContext *>(UxGetContext(slot.widget));
}

}  // namespace

// Builds the dialog and returns its form, not its shell. The text argument is ignored, since
// QIMO_message sets the label afterwards. Nothing is popped up and W_zelmarstate is not touched;
// recording the widget in slot 2 is the caller's task.
Widget create_Qimo_message(const char *) {
    auto *c = gryvane::new_context_record<Qimo_messageContext>();
    UxQimo_messageContext = c;
    Widget top = gryvane::create_form_top("Qimo_message", xmBulletinBoardWidgetClass, 576, 118, 438,
                                          111, c);
    c->UxQimo_message = top;
    // Title and icon name are resources of the shell, so they go to the parent of the form.
    XtVaSetValues(XtParent(top), XmNtitle, "Qimo_message", XmNiconName, "Qimo_message", nullptr);
    // The label starts with 112 characters, "WARNING" and 105 dots, until the real message
    // replaces them. The temporary string lives to the end of this whole statement, so its c_str()
    // is valid throughout the call.
    c->Uxlabel153 = gryvane::create_label("label153", top, 10, 40, 420, 40,
                                          ("WARNING" + std::string(105, '.')).c_str(),
                                          {gryvane::colour(XmNforeground, "Red"),
                                           {XmNalignment, XmALIGNMENT_BEGINNING}});
    UxPutContext(c->Uxlabel153, c);
    c->UxpushButton96 = gryvane::create_push_button("pushButton96", top, 26, 80, 380, 25, "Close",
                                                    {gryvane::colour(XmNforeground, "black")});
    UxPutContext(c->UxpushButton96, c);
    c->Uxlabel154 = gryvane::create_label("label154", top, 20, 0, 400, 20, "Don't worry, be happy !...",
                                          {gryvane::colour(XmNforeground, "black")});
    UxPutContext(c->Uxlabel154, c);
    // Destroying the form resets slot 2 through Qimo_messdestroy, whereas the Close button only
    // hides the dialog through Qimo_messok.
    onMessage.destroy(top, c, gryvane::act(Qimo_messdestroy));
    onMessage.activate(c->UxpushButton96, gryvane::act(Qimo_messok));
    return top;
}

// Shows a message in a dialog built at the first need and reused afterwards, or prints it when
// there is no top-level widget or no display. It does not wait for the user to close the dialog.
void QIMO_message(const char *text) {
    if (!UxTopLevel || qimo::NODISPLAY) {
        std::printf("%s\n", text);
        // Flushed at once, so the message is not held in the buffer when the output goes to a file
        // or a pipe.
        std::fflush(stdout);
        return;
    }
    WindowSlot &slot = W_zelmarstate[2];
    // Remembered here because `created` is set further down, after the popup, and the steps for a
    // new dialog still have to know.
    const bool first = !slot.created;
    if (first) slot.widget = create_Qimo_message(text);
    // A dialog still open from an earlier message is taken down first, so the popup below starts
    // from a hidden one.
    if (slot.shown) UxPopdownInterface(slot.widget);
    // No grab is made, so the other windows keep receiving input while the dialog is open.
    UxPopupInterface(slot.widget, XtGrabNone);
    slot.shown = 1;
    if (first) {
        slot.created = 1;
        // Runs once for each dialog built: Qimo_messdestroy clears `created`, so a rebuilt one
        // passes here again.
        setwindowcolormap(0, XtParent(slot.widget), nullptr);
    }
    // Done at every call, so a reused dialog does not keep its previous message. It comes after
    // `created` is set because the fallback of message_record requires that flag.
    if (Qimo_messageContext *c = message_record()) zel_set_label(c->Uxlabel153, text);
}

// Close button: the widget and `created` are kept, so the next message reuses the same dialog.
void Qimo_messok() {
    if (W_zelmarstate[2].widget) UxPopdownInterface(W_zelmarstate[2].widget);
    W_zelmarstate[2].shown = 0;
}

// Runs when the form is destroyed. All three fields must be reset together: with `created` or
// `shown` left set, the next QIMO_message would work on a widget that is gone instead of building
// a new one.
void Qimo_messdestroy() {
    W_zelmarstate[2].shown = 0;
    W_zelmarstate[2].created = 0;
    W_zelmarstate[2].widget = nullptr;
}
