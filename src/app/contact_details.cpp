#include "app/contact_details.h"

// The three values come from the build (src/app/CMakeLists.txt), for this file only.
const ContactDetails& builtInContactDetails() {
    static constexpr ContactDetails details{BT2MAGNET_HOMEPAGE, BT2MAGNET_CHAT_GROUP, BT2MAGNET_EMAIL};
    return details;
}
