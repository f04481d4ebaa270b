#pragma once

// Puts the query and view editors into the list window's Query and View
// menu hooks; the program calls it where it installs its windows.
namespace QueryEditors {

void Install();

} // namespace QueryEditors
