// The local file manager's ALT-T and ALT-P: a text file shown a page of 24 lines at a time,
// or sent to the printer as one job; an ALT key ends either.
#pragma once
#include "common/pstr.h"

// print false: pages until the end or an ALT key, SPACE or RETURN for the next page; the
// key that ended it in lastKey. print true: every line with CR LF, then the job flushed to
// the printer, a failure in the DOS error notice.
void ShowOrPrintFile(const ShortStr& name, bool print);
