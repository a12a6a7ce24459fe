// Double quotes of texts typed by the user.
#pragma once

// Deletes every double quote of the text in place.
void Ftr_flitG(char *text);
