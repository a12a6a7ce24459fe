// The built-in English and French manuals, and the version stamp written into them.
#include "app/app.h"

#include <cstring>

// Sections 1 to 5 of the English manual. It is a writable array, not a pointer to a literal,
// because stamp() overwrites part of it. The blanks after "Version" are part of the data: an
// editor that strips trailing spaces would make the stamp land on the text below, bytes 9 to 25
// then being the heading "1. INTRODUCTION" and the two newlines after it. The text points to
// section 10, which is in EnglishManual2, so renumbering there means a change here. The 14 colour
// tables it mentions are the entries of kPalette in image_window_form.cpp.
char EnglishManual1[] = R"MAN(                              GRYVANE

        Examination, processing and export of Earth-observation data
                     held in HDF4 and HDF-EOS files

Version                          

1. INTRODUCTION

Gryvane reads HDF4 and HDF-EOS files, above all the products of the MODIS
instrument: level-1B swaths at 250 m, 500 m and 1 km with their geolocation
companions, level-2 swaths, gridded land tiles, level-2G compact products and
binned products. It also reads AIRS, CERES, ASTER and POLDER files and any HDF4
file that holds scientific data sets (SDS), Vdata or 8-bit and 24-bit raster
images.

The program runs interactively on an X display, or in batch from a command file
(see section 10), in which case it opens no display at all.

2. STARTING THE PROGRAM

    gryvane [options] [file]

Options (a word is recognised when it begins with the option, in any case):

    -help            print this manual and stop
    -zoom N          build every window at N percent of its designed size
                     (-zoom75 and -zoom 75 are the same); the X resource
                     "Gryvane.zoom" gives the same when -zoom is not used
    -LIST            print the data sets and Vdata fields of the file and stop
    -NODISPLAY       the run is driven by the workspace program
    -dirhome DIR     home directory of the workspace program
    -FULLBUFFERING   fully buffered standard output
    file             an HDF file to open at once, or a command file to run
                     without a display

Environment:

    GRYVANEMAPS      directory of the vector maps, city files and fonts
    GRYVANETMP       directory of the temporary working files and print
                     spool files (each run works in a private directory
                     of its own there)

Per-user settings are kept in the directory .Gryvane of your home directory:
the last directory and file (LastDir), the maps and temporary directories
(MAPPATH, MANPATH), the manual language and plot signature (GryvaneDefaults),
the last colour table and the settings of the other windows.

3. THE READ-FILES WINDOW

FILE->READ
The read-files window is the first window of the program. Its upper half is a
file browser: the directory field (type a directory and press Return), the
buttons "Selection", "../", "$home" and "$cwd", the list of the directory's
content, the file field and the file-name filter. Picking an HDF file opens it:
the other HDF files are closed, the file content window lists its data sets and
the lower half of the read-files window lists its raster images. The program
remembers the directory and the file in LastDir and opens them again at the
next start.

4. PRINTING

FILE->PRINT
The print dialog writes the image of the window as a PostScript file or sends
it to the printer command that you give. The page size, the orientation and the
signature printed at the bottom of the page are kept between runs.

5. THE IMAGE WINDOW

The image window shows one slice of a data set, or a raster image, through one
of 14 colour tables. The colour bar under the image gives the range of the
displayed values.

WINDOW->ZOOM
Choose Zoom first, then drag a box over the image with a mouse button held down:
when the button is released the box fills the window. A box smaller than 3 x 3
pixels is not taken; drag again. Zooms can be stacked.

WINDOW->FULL IMAGE
Full image comes back to the whole picture.

WINDOW->SCROLL ZOOM
The magnifier shows the region under a box that you move with the middle
button; the left and right buttons make the box larger and smaller.

WINDOW->CURSOR VALUES
The cursor values window prints, for each click in the image, the column, the
row, the stored value and the calibrated value.

WINDOW->QUALITY BIT STATS
For MODIS products with quality data sets, this window counts how many pixels
of the image carry each value of each quality field.

Color->HDF_set_stretch
The contrast stretch dialog sets the low and high display values; pixels
outside the range take the first and last colours of the table.

Color->Color palette
Each of the 14 colour tables can be chosen from the Color menu. The last table
chosen is used again at the next start.)MAN";

// Sections 6 to 13. The first half ends without a newline and this one starts at once with its
// heading, so code that joins them has to supply the break. In a raw string the backslashes of the
// sample command file stay as typed and do not join lines; only the closing delimiter with MAN
// ends the text, so quotes and parentheses need no escape. The sample box runs from 41 to 43 and
// from 3 to 5 degrees on 200 by 200 pixels, 0.01 degree each; the words "2 x 2 degrees" must
// follow any change of these limits.
char EnglishManual2[] = R"MAN(6. PLOTS

Plot->transect
Draw a line over the image with the left button: the values along the line are
drawn in plot window 1.

Plot->histogram
The histogram of the displayed part of the image is drawn in plot window 1.

PLOT->SETTINGS
The plot settings dialog chooses the curve style, the colours, the axis limits,
the grid and the labels of the plot windows.

7. MODIS PRODUCTS

Gryvane_MODIS
When the opened file is a recognised MODIS product, the MODIS window shows it
reprojected onto the output projection, as one band or as a colour composite,
with coastlines, rivers, boundaries, a latitude and longitude grid and a colour
scale.

MODIS Options
The menus of the MODIS window choose the composite (true colour, false colour,
one band, thermal anomalies, ice and water, vegetation, snow), the pixel size,
the enhancement and the export of the image.

Set map addings
The overlay panel chooses the maps drawn over the image, their colours, the
grid spacing, the legends and the texts.

8. ATMOSPHERIC CORRECTIONS

algorithm correction
Reflectances of the level-1B bands can be corrected for the solar zenith angle
and for the atmosphere. The correction uses the solar and viewing angles of
the geolocation file.

9. SENDING DATA

Communications with Dravost
Data planes and images can be written straight into the projects of the Dravost
workspace program, from the export dialog or from a command file.

10. COMMAND FILES

BACKGROUND CAPABILITIES
A command file is a text file of commands, one per line, each a keyword
followed by KEY=value options. Given on the command line, it is run from top to
bottom without any display, and the program then stops. For instance, a
JPEG picture of a level-1B granule (its MOD03 geolocation companion beside
it) over a box of 2 x 2 degrees:

    VERBOSE
    SET_OUTPUT_DIRECTORY /data/out
    SET_INPUT_HDF_FILE /data/MOD021KM.A2003001.1200.005.hdf
    SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41 \
        LatitudeMaxTo=43 LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=200 HeightTo=200
    CREATE_MODIS_JPEG_IMAGE FileName=quicklook.jpg

11. EXAMPLES

HOW TO - open a file: start gryvane in the directory of the file and pick it in
the read-files window, or give its name on the command line.
HOW TO - make a quick look in batch: write a command file as above and run
"gryvane file.cmd".

12. QUESTIONS

FAQ
Q: The windows are too large for my screen.
A: Start with -zoom 80, or set the X resource Gryvane.zoom.
Q: Where are the temporary files?
A: In the directory named by GRYVANETMP, or /tmp. They are removed when the
program stops.

13. CREDITS

AUTHOR
Gryvane is written and maintained by its development team. The signature
printed on plots is set in the GryvaneDefaults file.)MAN";

// French counterpart of EnglishManual1, with the same section numbers and its own blank "Version"
// line, which must keep its trailing spaces for the same reason. The text is written without
// accents, so it is plain ASCII with one byte per character, whatever encoding the source is read
// in. Subheadings such as FILE->READ, WINDOW->ZOOM and Color->HDF_set_stretch are spelled exactly
// as in the English text, and a change to one belongs in both. The option list, the environment
// variables and the count of 14 colour tables are repeated here and need the same care.
char FrenchManual1[] = R"MAN(                              GRYVANE

    Examen, traitement et export de donnees d'observation de la Terre
                  contenues dans des fichiers HDF4 et HDF-EOS

Version                          

1. INTRODUCTION

Gryvane lit les fichiers HDF4 et HDF-EOS, avant tout les produits de
l'instrument MODIS : fauchees de niveau 1B a 250 m, 500 m et 1 km avec leurs
fichiers de geolocalisation, fauchees de niveau 2, tuiles de produits terrestres,
produits compacts de niveau 2G et produits agreges. Il lit aussi les fichiers
AIRS, CERES, ASTER et POLDER, et tout fichier HDF4 qui contient des jeux de
donnees scientifiques (SDS), des Vdata ou des images raster de 8 et 24 bits.

Le programme fonctionne de facon interactive sur un ecran X, ou en differe a
partir d'un fichier de commandes (voir la section 10) ; il n'ouvre alors aucun
ecran.

2. LANCEMENT

    gryvane [options] [fichier]

Options (un mot est reconnu quand il commence par l'option, en majuscules ou
en minuscules) :

    -help            affiche ce manuel et s'arrete
    -zoom N          construit chaque fenetre a N pour cent de sa taille
                     (-zoom75 et -zoom 75 sont equivalents) ; la ressource X
                     "Gryvane.zoom" fait de meme en l'absence de -zoom
    -LIST            affiche les jeux de donnees et les champs Vdata du
                     fichier et s'arrete
    -NODISPLAY       le programme est pilote par le programme d'espace de travail
    -dirhome REP     repertoire du programme d'espace de travail
    -FULLBUFFERING   sortie standard entierement tamponnee
    fichier          un fichier HDF a ouvrir tout de suite, ou un fichier de
                     commandes a executer sans ecran

Environnement :

    GRYVANEMAPS      repertoire des cartes vectorielles, des villes et des polices
    GRYVANETMP       repertoire des fichiers de travail temporaires et des
                     fichiers d'impression (chaque execution travaille dans
                     un repertoire prive qui lui est propre)

Les reglages de chaque utilisateur sont gardes dans le repertoire .Gryvane de
son repertoire personnel : dernier repertoire et dernier fichier (LastDir),
repertoires des cartes et des fichiers temporaires (MAPPATH, MANPATH), langue du
manuel et signature des traces (GryvaneDefaults), derniere table de couleurs et
reglages des autres fenetres.

3. LA FENETRE DE LECTURE

FILE->READ
La fenetre de lecture est la premiere fenetre du programme. Sa moitie haute est
un navigateur de fichiers : le champ du repertoire (tapez un repertoire puis
Entree), les boutons "Selection", "../", "$home" et "$cwd", la liste du contenu
du repertoire, le champ du fichier et le filtre des noms. Choisir un fichier HDF
l'ouvre : les autres fichiers HDF sont fermes, la fenetre de contenu liste ses
jeux de donnees et la moitie basse de la fenetre de lecture liste ses images
raster. Le programme retient le repertoire et le fichier dans LastDir et les
rouvre au lancement suivant.

4. IMPRESSION

FILE->PRINT
Le dialogue d'impression ecrit l'image de la fenetre dans un fichier PostScript
ou l'envoie a la commande d'impression indiquee. Le format de page,
l'orientation et la signature imprimee en bas de page sont conserves.

5. LA FENETRE D'IMAGE

La fenetre d'image montre une tranche d'un jeu de donnees, ou une image raster,
a travers l'une des 14 tables de couleurs. La barre de couleurs sous l'image
donne l'intervalle des valeurs affichees.

WINDOW->ZOOM
Choisissez d'abord Zoom, puis tracez un cadre sur l'image en tenant un bouton de
la souris enfonce : au relachement le cadre remplit la fenetre. Un cadre de moins
de 3 x 3 pixels n'est pas pris ; tracez-en un autre. Les zooms peuvent s'enchainer.

WINDOW->FULL IMAGE
Full image revient a l'image entiere.

WINDOW->SCROLL ZOOM
La loupe montre la region sous un cadre que l'on deplace avec le bouton du
milieu ; les boutons gauche et droit agrandissent et reduisent le cadre.

WINDOW->CURSOR VALUES
La fenetre des valeurs affiche, a chaque clic dans l'image, la colonne, la
ligne, la valeur stockee et la valeur calibree.

WINDOW->QUALITY BIT STATS
Pour les produits MODIS qui ont des jeux de qualite, cette fenetre compte les
pixels de l'image qui portent chaque valeur de chaque champ de qualite.

Color->HDF_set_stretch
Le dialogue de contraste fixe les valeurs d'affichage basse et haute ; les
pixels hors de l'intervalle prennent la premiere et la derniere couleur.

Color->Color palette
Chacune des 14 tables de couleurs se choisit dans le menu Color. La derniere
table choisie est reprise au lancement suivant.)MAN";

// French counterpart of EnglishManual2, starting at the same section, again with no newline at the
// join. Not every subheading matches the English one: AUTHOR is AUTEUR here, and BACKGROUND
// CAPABILITIES is FICHIER DE COMMANDES, so a search by heading needs both spellings. The sample
// command file is the same in both languages and has to be edited in both; its keywords and
// KEY=value options are not translated.
char FrenchManual2[] = R"MAN(6. TRACES

Plot->transect
Tracez une ligne sur l'image avec le bouton gauche : les valeurs le long de la
ligne sont tracees dans la fenetre de trace 1.

Plot->histogram
L'histogramme de la partie affichee de l'image est trace dans la fenetre 1.

PLOT->SETTINGS
Le dialogue des reglages de trace choisit le style des courbes, les couleurs,
les limites des axes, la grille et les legendes des fenetres de trace.

7. PRODUITS MODIS

Gryvane_MODIS
Quand le fichier ouvert est un produit MODIS reconnu, la fenetre MODIS le montre
reprojete dans la projection de sortie, en une bande ou en composition coloree,
avec les cotes, les rivieres, les frontieres, une grille de latitudes et de
longitudes et une echelle de couleurs.

MODIS Options
Les menus de la fenetre MODIS choisissent la composition (couleurs vraies,
fausses couleurs, une bande, anomalies thermiques, glace et eau, vegetation,
neige), la taille du pixel, le rehaussement et l'export de l'image.

Set map addings
Le panneau des surcharges choisit les cartes tracees sur l'image, leurs
couleurs, le pas de la grille, les legendes et les textes.

8. CORRECTIONS ATMOSPHERIQUES

algorithm correction
Les reflectances des bandes de niveau 1B peuvent etre corrigees de l'angle
zenithal solaire et de l'atmosphere. La correction utilise les angles solaires
et de visee du fichier de geolocalisation.

9. ENVOI DES DONNEES

Communication avec Dravost
Les plans de donnees et les images peuvent etre ecrits directement dans les
projets du programme d'espace de travail Dravost, depuis le dialogue d'export
ou depuis un fichier de commandes.

10. TRAITEMENTS EN DIFFERE

FICHIER DE COMMANDES
Un fichier de commandes est un fichier texte, une commande par ligne, chacune
un mot-cle suivi d'options CLE=valeur. Donne sur la ligne de commande, il est
execute du debut a la fin sans ecran, puis le programme s'arrete. Par exemple,
une image JPEG d'une fauchee de niveau 1B (son fichier de geolocalisation MOD03
a cote) sur un cadre de 2 x 2 degres :

    VERBOSE
    SET_OUTPUT_DIRECTORY /data/out
    SET_INPUT_HDF_FILE /data/MOD021KM.A2003001.1200.005.hdf
    SET_PROJECTION_TO_GEOMETRY ProjectionTo=LINEAR LatitudeMinTo=41 \
        LatitudeMaxTo=43 LongitudeMinTo=3 LongitudeMaxTo=5 WidthTo=200 HeightTo=200
    CREATE_MODIS_JPEG_IMAGE FileName=quicklook.jpg

11. EXEMPLES

HOW TO - ouvrir un fichier : lancer gryvane dans le repertoire du fichier et le
choisir dans la fenetre de lecture, ou donner son nom sur la ligne de commande.
HOW TO - faire un apercu en differe : ecrire un fichier de commandes comme
ci-dessus et lancer "gryvane fichier.cmd".

12. QUESTIONS

FAQ
Q : Les fenetres sont trop grandes pour mon ecran.
R : Lancez avec -zoom 80, ou donnez la ressource X Gryvane.zoom.
Q : Ou sont les fichiers temporaires ?
R : Dans le repertoire donne par GRYVANETMP, ou /tmp. Ils sont supprimes a
l'arret du programme.

13. REMERCIEMENTS

AUTEUR
Gryvane est ecrit et maintenu par son equipe de developpement. La signature
imprimee sur les traces se regle dans le fichier GryvaneDefaults.)MAN";

namespace {

// Writes the version 9 characters after the "V" of the first "Version" and the date 16
// characters after it, over the blanks the manual holds there.
void stamp(char *manual, const char *date) {
    // The search is case-sensitive and takes the first match, so the stamp line must hold the
    // first "Version" of the manual. The same word put into the title lines above it would draw
    // the stamp there, over whatever follows. A "version" in small letters is passed over.
    char *v = strstr(manual, "Version");
    // The stamp ends at byte 25 after the "V": 16 bytes up to the date and 10 for the date make
    // the 26 tested here. The length runs from "Version" to the end of the whole manual, not of
    // its line, so the test keeps the writes inside the array but does not notice missing blanks.
    // A manual without the word is left as it is, with no message; the null test has to come
    // first, since strlen cannot take a null pointer.
    if (!v || strlen(v) < 26) return;
    // Fills bytes 9 to 15, leaving two blanks after "Version". memcpy adds no terminator, which
    // matters because a zero byte here would end the manual at this point for any code reading it
    // as a string. It copies exactly 7 bytes, so GRYVANE_VERSION must hold at least 7 characters:
    // a version of five needs two blanks of padding, and an eighth character would be dropped.
    memcpy(v + 9, GRYVANE_VERSION, 7);
    // Fills bytes 16 to 25, directly after the version, with no separator written between them; a
    // gap shows only if the version ends in a blank or the date starts with one. The date must
    // have 10 characters for the same reason as the version needs its 7.
    memcpy(v + 16, date, 10);
}

}  // namespace

// Has to run before a manual is shown or printed, or its version line appears blank. Only the
// first halves are stamped, as the second halves hold no version line. Bytes are overwritten in
// place, never inserted, so the length of the text and pointers into it stay valid. The word
// "Version" itself is not touched, so a second call finds it again and writes the same bytes.
void Include_version_manual() {
    stamp(EnglishManual1, GRYVANE_DATE_EN);
    // The version is the same in both languages, but the date has its own French string, which
    // must fill the same 10 bytes.
    stamp(FrenchManual1, GRYVANE_DATE_FR);
}
