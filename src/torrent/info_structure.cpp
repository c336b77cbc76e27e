/*
 * Checks an info dictionary's structure and sums the content it describes. checkInfoStructure
 * first checks "piece length". For a v2 torrent it counts the files of "file tree" through
 * fileTreeFiles, and for one with a v1 swarm the entries of "files" through v1Files; in a hybrid
 * the v1 count overwrites the tree's. It then checks the total length and the "pieces" string
 * against the piece count. addFileEntry and addFileTree add into one InfoFiles and stop at the
 * first error.
 */
#include "torrent/info_structure.h"

#include "torrent/torrent_v2.h"

#include <limits>

namespace {

// The smallest piece length a v2 torrent may have.
constexpr std::int64_t kV2BlockSize = 16 * 1024;  // v2 hashes pieces as trees of 16 KiB blocks

bool holdsOnlyStrings(const BencodeValue& list) {
    bool onlyStrings = true;
    // The flag stays false once any item fails. An empty list gives true, so isPath checks for a
    // component separately.
    list.forEachItem([&onlyStrings](const BencodeValue& item) { onlyStrings = onlyStrings && item.isString(); });
    return onlyStrings;
}

// A file's path: a list of at least one string and nothing else.
bool isPath(const BencodeValue& path) {
    if (!path.isList()) return false;
    bool hasComponent = false;
    path.forEachItem([&hasComponent](const BencodeValue&) { hasComponent = true; });
    return hasComponent && holdsOnlyStrings(path);
}

// Adds a non-negative integer length to `total`; false when it is none or the sum leaves 63 bits.
bool addLength(const BencodeValue& length, std::int64_t& total) {
    if (!length.isInteger() || length.integer() < 0) return false;
    // The code compares against max minus total instead of adding, so the sum cannot overflow. For
    // example, with total = max - 5, a length of 6 is refused.
    if (length.integer() > std::numeric_limits<std::int64_t>::max() - total) return false;
    total += length.integer();
    return true;
}

LoadError addFileEntry(const BencodeValue& entry, InfoFiles& files) {
    if (!entry.isDictionary()) return LoadError::invalidFiles;
    const FileEntryFields fields = fileEntryFields(entry);
    if (!addLength(fields.length, files.totalLength)) return LoadError::invalidLength;
    if (!isPath(fields.path)) return LoadError::invalidPath;
    // Any 'l' anywhere in "attr" marks a symbolic link. A "symlink path" that is not a list
    // passes.
    const bool symlink = fields.attr.isString() && fields.attr.bytes().find('l') != std::string_view::npos;
    if (symlink && fields.symlinkPath.isList() && !holdsOnlyStrings(fields.symlinkPath))
        return LoadError::invalidSymlinkPath;
    ++files.count;
    return LoadError::none;
}

// The v1 content: the entries of "files" when it is a list, else one file of "length".
Result<InfoFiles, LoadError> v1Files(const BencodeValue& info) {
    InfoFiles files;
    const BencodeValue list = info.lookup("files");
    if (!list.isList()) {
        // Without a "files" list, the torrent is one file, and its "length" is the whole total.
        if (!addLength(info.lookup("length"), files.totalLength)) return failure(LoadError::invalidLength);
        return files;
    }
    LoadError error = LoadError::none;
    list.forEachItem([&](const BencodeValue& entry) {
        // Only the first error is kept; the entries after it are visited but not checked.
        if (error == LoadError::none) error = addFileEntry(entry, files);
    });
    if (error != LoadError::none) return failure(error);
    if (files.count == 0) return failure(LoadError::invalidFiles);
    return files;
}

// Adds the files below one node of a v2 file tree; a key written twice counts once.
LoadError addFileTree(const BencodeValue& node, bool top, InfoFiles& files) {
    LoadError error = LoadError::none;
    std::size_t keys = 0;
    BencodeValue file;
    node.forEachDistinctEntry([&](const BencodeValue& key, const BencodeValue& child) {
        // Keys are counted before the error test, so `keys` covers every distinct key of the node.
        ++keys;
        if (error != LoadError::none) return;
        if (!child.isDictionary())
            error = LoadError::invalidFileTree;
        else if (key.bytes().empty())
            file = child;
        else
            error = addFileTree(child, false, files);
    });
    if (error != LoadError::none || !file) return error;
    // A file node must stand alone below the top. For example, {"": {...}, "a": {...}} fails here,
    // as does an empty key directly in "file tree". This check runs only after the sibling
    // subtrees have been added.
    if (top || keys != 1) return LoadError::invalidFileTree;
    const BencodeValue length = file.lookup("length");
    if (!addLength(length, files.totalLength)) return LoadError::invalidLength;
    // addLength has already proven the length a non-negative integer. An empty file needs no
    // "pieces root".
    if (length.integer() > 0) {
        const BencodeValue root = file.lookup("pieces root");
        if (!root.isString() || root.bytes().size() != 32) return LoadError::invalidPiecesRoot;
    }
    ++files.count;
    return LoadError::none;
}

Result<InfoFiles, LoadError> fileTreeFiles(const BencodeValue& info) {
    const BencodeValue tree = info.lookup("file tree");
    if (!tree.isDictionary()) return failure(LoadError::invalidFileTree);
    InfoFiles files;
    if (const LoadError error = addFileTree(tree, true, files); error != LoadError::none) return failure(error);
    if (files.count == 0) return failure(LoadError::invalidFileTree);
    return files;
}

}  // namespace

FileEntryFields fileEntryFields(const BencodeValue& entry) {
    FileEntryFields fields;
    BencodeValue utf8Path;
    entry.forEachEntry([&](const BencodeValue& key, const BencodeValue& value) {
        BencodeValue* slot = key.isKey("length")         ? &fields.length
                             : key.isKey("path")         ? &fields.path
                             : key.isKey("path.utf-8")   ? &utf8Path
                             : key.isKey("attr")         ? &fields.attr
                             : key.isKey("symlink path") ? &fields.symlinkPath
                                                         : nullptr;
        // The `!*slot` test keeps the first occurrence of a repeated key.
        if (slot && !*slot) *slot = value;
    });
    // Clients take a file's "path.utf-8" where its "path" is unusable (some makers write only it).
    if (!isPath(fields.path) && isPath(utf8Path)) fields.path = utf8Path;
    return fields;
}

Result<InfoFiles, LoadError> checkInfoStructure(const BencodeValue& info) {
    const bool v2 = hasV2Swarm(info);
    const bool v2Only = isV2Only(info);
    const BencodeValue pieceLengthValue = info.lookup("piece length");
    if (!pieceLengthValue.isInteger() || pieceLengthValue.integer() <= 0) return failure(LoadError::invalidPieceLength);
    const std::int64_t pieceLength = pieceLengthValue.integer();
    // x & (x - 1) is zero only for powers of two. For example, 32768 & 32767 = 0 passes, while
    // 49152 & 49151 = 32768 fails.
    if (v2 && (pieceLength < kV2BlockSize || (pieceLength & (pieceLength - 1)) != 0))
        return failure(LoadError::invalidPieceLength);

    // A hybrid's file tree must be sound for its v2 swarm; its content is counted as v1 lists it.
    InfoFiles files;
    if (v2) {
        auto tree = fileTreeFiles(info);
        if (!tree) return tree;
        files = *tree;
    }
    if (!v2Only) {
        auto listed = v1Files(info);
        if (!listed) return listed;
        files = *listed;
    }
    // Every count above allows zero-length files, so a torrent of only empty files is caught here.
    if (files.totalLength == 0) return failure(LoadError::invalidLength);
    if (v2Only) return files;

    const BencodeValue pieces = info.lookup("pieces");
    const auto total = static_cast<std::uint64_t>(files.totalLength);
    const auto length = static_cast<std::uint64_t>(pieceLength);
    // This rounds the piece count up. For example, a total of 100000 with a piece length of 32768
    // gives 3 + 1 = 4 pieces, so "pieces" must hold 80 bytes.
    const std::uint64_t pieceCount = total / length + (total % length != 0 ? 1 : 0);
    if (!pieces.isString() || pieces.bytes().size() % 20 != 0 || pieces.bytes().size() / 20 != pieceCount)
        return failure(LoadError::invalidPieces);
    return files;
}
