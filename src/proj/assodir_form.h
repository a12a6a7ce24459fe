// Form of the associated-directories window.
#pragma once

#include <X11/Intrinsic.h>

struct AssociatedDirectoriesContext {
    Widget UxAssociatedDirectories;
    Widget UxpushButton31;  // "Close"
    Widget UxpushButton29;  // "Apply"
    Widget UxscrolledWindow10;
    Widget UxscrolledText7;
};
extern AssociatedDirectoriesContext *UxAssociatedDirectoriesContext;

Widget create_AssociatedDirectories();
Widget _Ux_create_AssociatedDirectories();
Widget _Uxbuild_AssociatedDirectories();
// The window's text; null while the form does not exist.
Widget assocdir_text_widget();
// First showing of a built form: the text's editing resources.
void assocdir_first_shown(Widget top);
