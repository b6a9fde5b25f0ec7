#include "AccessRules.h"

namespace AccessRules {

bool mayOpen(FormCommand command, int level)
{
    switch (command) {
    case FormCommand::UserSetting:
    case FormCommand::Category:
    case FormCommand::SubCategory:
    case FormCommand::Class:
    case FormCommand::Subject:
        return level == 1;
    case FormCommand::Member:
    case FormCommand::FeeEntry:
        // A level that is not a number counts as "not an ordinary user", as it always has.
        return level != 3;
    case FormCommand::Find:
    case FormCommand::FeeQuery:
        return true;
    }
    return false;
}

} // namespace AccessRules
