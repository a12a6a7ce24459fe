// The command-file records read by the exports.
#include "export/batch_records.h"

std::string OUTPUTDIRECT;

IconBufferRecord ICONBUFFER = {};

UserAttributeEntry GLOBAL_SDS_ATTR[kUserAttributeCount] = {UserAttributeEntry{8421, 0, 0, {}, {}}};
