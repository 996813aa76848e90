#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace app {

// `beantobar prefs ...`: looks at and edits the stored progress.
//   list                          every stored key a line, "KEY<TAB>KIND<TAB>VALUE", by key
//   get KEY                       the value alone
//   set KEY int|float|text VALUE  stores the value (replacing one of another kind)
//   delete KEY                    removes the key
// `args` are the words after "prefs" (the caller has taken --save out); an empty save path
// means the default one. Returns the exit code: 0 done, 1 failed (the store can't be opened
// or saved, or the key is not stored), 2 bad usage or a value that is not of its kind; on 2
// the store is not opened at all.
int RunPrefsCommand(const std::vector<std::string>& args, const std::string& savePath,
                    std::ostream& out, std::ostream& err);

} // namespace app
