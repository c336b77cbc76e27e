#pragma once

// Where users reach the people behind the program: fixed at build time (the CMake cache variables
// BT2MAGNET_HOMEPAGE, BT2MAGNET_CHAT_GROUP and BT2MAGNET_EMAIL), each empty when not set. What
// is not set is not shown anywhere.

#include <string_view>

struct ContactDetails {
    std::string_view homepage;
    std::string_view chatGroup;
    std::string_view email;
};

const ContactDetails& builtInContactDetails();
