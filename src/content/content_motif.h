// The file-content window's form on Motif: its record, its shell and its builder.
#pragma once

#include <X11/Intrinsic.h>

#include "content/content_form.h"

// The form's context record: the 167 named widgets in creation order.
struct FileContentRecord {
    Widget entry[FC_ENTRY_COUNT];
};

extern Widget HDF_file_content_shell;
// The current record of the form (a FileContentRecord).
extern XtPointer UxHDF_file_contentContext;

// Builds one instance of the form and returns its top widget, not shown; the shell and
// the current record are set.
Widget create_HDF_file_content();
Widget _Ux_create_HDF_file_content();

// The widget at a record position of the current record; null without one.
Widget file_content_widget(int entry);

// Forms of the value viewer and of the two plot dialogs.
Widget create_HDF_show_values();
Widget create_HDF_plot_SDS_indexes();
Widget create_HDF_plot_parameters();
extern Widget HDF_show_values_shell;
extern Widget HDF_plot_SDS_indexes_shell;
extern Widget HDF_plot_parameters_shell;
