// Window slots of the photometer browser, its label setter and the routines of its window,
// its data-use notice and its message dialog (X side).
#pragma once

#include "app/forms.h"

// Slot 0 the browser window, 1 the site-list window, 2 the message dialog.
extern WindowSlot W_zelmarstate[3];

// Replaces a label's text; nothing in the browser's no-display mode.
void zel_set_label(Widget label, const char *text);

// Busy flags of Download and of the site-list request.
extern int ISRUNING;
extern int ISRUNINGLOC;

void QIMOcreate_main_panel();
void QIMOclose_main_panel();
void QIMO_readexit();
void Qimo_destroy();
void QIMO_ApplyAction();
void QIMO_ApplyAction2();
void QIMO_ShowPhotActionArea();
void QIMO_ShowPhotActionAreaSTART(int hour, int day, int month, int year, float latFrom,
                                  float latTo, float lonFrom, float lonTo, int cache);
void QIMO_ShowPhotAction2();
void QIMO_ShowPhotAction();
void QIMO_ShowPhotometers();
void QIMO_ClearAction();
void QIMO_DisckAction();
void QIMOForce_check();
void QIMOdata_selection(int dataType);
void QIMOdata_browse(int mode);
void realtimedata(int databaseType);
// 1 when logged in to the server afterwards, else 0.
int QIMOconnectTO(int server);
void qimo_connect_to(int server);
void QIMO_Update();
void MAPlabel15();
void UNMAPlabel15();
void QIMOset_from_landsat();

// The data-use notice: 1 while it waits for acceptance.
extern int ACCEPTATION;
extern char WARNING_AERONET[];
void accept_panel();
void ACCEPT_QIMO();
void EXIT_QIMO();
// Today as month/day/year ("%2.2d/%2.2d/%4.4d"); `out` holds at least 11 bytes.
void GET_DATEJMA(char *out);
void QIMO_WarningAction();
// The message dialog "Qimo_message".
Widget create_Qimo_message(const char *ignored);
void Qimo_messok();
void Qimo_messdestroy();

// Names other subsystems use for their own routines.
namespace photometer {
void set_menu1(int value);
void set_menu2(int value);
void set_menu3(int value);
void set_menu4(int value);
void init_plot_routines();
void Include_version_manual();
}  // namespace photometer
