#pragma once

// Checked views of a decoded value as one kind: none when it is absent or of another kind.

#include "torrent/bencode.h"

inline const CAtomString* asString(const CAtom* atom) {
    return atom && atom->isStringAtom() ? static_cast<const CAtomString*>(atom) : nullptr;
}
inline const CAtomLong* asLong(const CAtom* atom) {
    return atom && atom->isLongAtom() ? static_cast<const CAtomLong*>(atom) : nullptr;
}
inline const CAtomList* asList(const CAtom* atom) {
    return atom && atom->isListAtom() ? static_cast<const CAtomList*>(atom) : nullptr;
}
inline const CAtomDicti* asDict(const CAtom* atom) {
    return atom && atom->isDictiAtom() ? static_cast<const CAtomDicti*>(atom) : nullptr;
}
