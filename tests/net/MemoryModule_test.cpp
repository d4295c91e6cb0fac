/*
 * Loads shared objects from byte strings with MemoryModule and screens images with
 * IsLoadableSharedObject. Tests read fixture libraries into memory, load them, and call exports
 * through function pointers taken from FindProcedure. They also check that Unload and moves leave
 * a module that is not loaded and whose lookups return null. Malformed images are built by
 * patching a copy of a good fixture's ELF header or section table through HeaderOf and PutHeader.
 * The last test runs the packing tool and checks that UnpackModule gives back the fixture's exact
 * bytes.
 */
#include "player/net/MemoryModule.h"

#include <elf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/net/GzipDecoder.h"
#include "tests/support/TempDir.h"

namespace norla {
namespace {

using test::ReadFile;

// Casts the address FindProcedure returns to the pointer type the caller names. The caller must
// name the export's real signature, because nothing here checks it.
template <typename Function>
Function Procedure(const MemoryModule& module, const char* name) {
    return reinterpret_cast<Function>(module.FindProcedure(name));
}

// Copies out the 64-bit ELF header at the start of an image. Callers make sure the image is at
// least that long, as the size assertion in the refusal test does.
Elf64_Ehdr HeaderOf(const std::string& image) {
    Elf64_Ehdr header;
    std::memcpy(&header, image.data(), sizeof(header));
    return header;
}

// Writes a whole header back over the first bytes of an image, so one field can be changed without
// working out its offset.
void PutHeader(std::string& image, const Elf64_Ehdr& header) {
    std::memcpy(image.data(), &header, sizeof(header));
}

TEST(MemoryModuleTest, LoadsSharedObjectFromMemoryAndCallsItsExports) {
    const std::string image = ReadFile(NORLA_FIXTURE_MODULE_A);
    ASSERT_FALSE(image.empty());
    MemoryModule module = MemoryModule::Load(image);
    ASSERT_TRUE(module.IsLoaded());

    auto add = Procedure<int (*)(int, int)>(module, "fixture_add");
    auto name = Procedure<const char* (*)()>(module, "fixture_name");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(add(2, 3), 5);  // also shows the module's constructor ran
    EXPECT_STREQ(name(), "module a");
    // A symbol that only module b exports is not found here, so lookups stay within the module
    // they are made on.
    EXPECT_EQ(module.FindProcedure("fixture_only_in_b"), nullptr);

    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
    // After Unload, a name that was found before returns null.
    EXPECT_EQ(module.FindProcedure("fixture_name"), nullptr);
}

TEST(MemoryModuleTest, ModulesLoadedOneAfterAnotherStayDistinct) {
    // The second image gets the descriptor number the first one was opened by.
    MemoryModule first = MemoryModule::Load(ReadFile(NORLA_FIXTURE_MODULE_A));
    MemoryModule second = MemoryModule::Load(ReadFile(NORLA_FIXTURE_MODULE_B));
    ASSERT_TRUE(first.IsLoaded() && second.IsLoaded());
    // The handles must differ even though the second image reused the first one's descriptor
    // number.
    EXPECT_NE(first.Handle(), second.Handle());
    auto name = Procedure<const char* (*)()>(second, "fixture_name");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name(), "module b");
    EXPECT_NE(second.FindProcedure("fixture_only_in_b"), nullptr);
    // Found through its dependency, not exported by the module itself.
    EXPECT_EQ(second.FindProcedure("getpid"), nullptr);

    // Moving hands over the loaded image: the source reports not loaded, and the target still
    // finds exports.
    MemoryModule moved = std::move(first);
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_NE(moved.FindProcedure("fixture_add"), nullptr);
}

TEST(MemoryModuleTest, RefusesWhatIsNotALoadableSharedObject) {
    const std::string library = ReadFile(NORLA_FIXTURE_MODULE_A);
    ASSERT_GT(library.size(), sizeof(Elf64_Ehdr));
    const Elf64_Ehdr header = HeaderOf(library);

    std::string classic32 = library;  // a 32-bit header
    classic32[EI_CLASS] = ELFCLASS32;

    std::string foreign = library;
    Elf64_Ehdr foreignHeader = header;
    // Swaps between two architectures, so the patched machine always differs from the one the
    // fixture was built for.
    foreignHeader.e_machine = header.e_machine == EM_AARCH64 ? EM_X86_64 : EM_AARCH64;
    PutHeader(foreign, foreignHeader);

    std::string bigEndian = library;
    bigEndian[EI_DATA] = ELFDATA2MSB;

    // Cut inside the code: the section table at the end is gone too.
    std::string truncated = library.substr(0, library.size() / 2);

    // Section table intact, but one section reaches past the end of the file.
    std::string sectionBeyondEnd = library;
    // A second entry is needed because entry 0 of an ELF section table is the null section.
    ASSERT_GT(header.e_shnum, 1);
    Elf64_Shdr section;
    // Offset of the second section header: e_shoff plus one Elf64_Shdr.
    const size_t at = header.e_shoff + sizeof(Elf64_Shdr);
    std::memcpy(&section, library.data() + at, sizeof(section));
    // The type is PROGBITS so the section's size counts against the file. A size equal to the
    // whole file then runs past the end from any nonzero offset.
    section.sh_type = SHT_PROGBITS;
    section.sh_size = library.size();
    std::memcpy(sectionBeyondEnd.data() + at, &section, sizeof(section));

    std::string headerTableBeyondEnd = library;
    Elf64_Ehdr moved = header;
    // Puts the program header table 8 bytes before the end, too short for even one 56-byte
    // Elf64_Phdr.
    moved.e_phoff = library.size() - 8;
    PutHeader(headerTableBeyondEnd, moved);

    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"empty", ""},
        {"text file", "#!/bin/sh\necho this is not a library\n"},
        {"ELF magic only", std::string("\x7f"
                                       "ELF",
                                       4)},
        {"32-bit image", classic32},
        {"foreign machine", foreign},
        {"other byte order", bigEndian},
        {"fixed-address program", ReadFile(NORLA_FIXTURE_EXEC)},
        {"position-independent program", ReadFile(NORLA_FIXTURE_PIE)},
        {"cut short inside a section", truncated},
        {"section beyond the end", sectionBeyondEnd},
        {"program headers beyond the end", headerTableBeyondEnd},
    };
    // Each image must be refused both by the check and by Load itself, so an image that skips the
    // check still does not load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(IsLoadableSharedObject(c.image));
        EXPECT_FALSE(MemoryModule::Load(c.image).IsLoaded());
    }
    // The unpatched fixture passes, which shows that each refusal above comes from its patch.
    EXPECT_TRUE(IsLoadableSharedObject(library));
}

TEST(MemoryModuleTest, PackedModuleUnpacksToTheImageItWasMadeFrom) {
    test::TempDir dir;
    const std::string packedFile = (dir / "module.ax").string();
    // Runs the packing tool through the shell with the fixture as input and packedFile as output.
    // A nonzero exit status fails the test at once.
    const std::string command =
        std::string("'") + NORLA_PACKMODULE + "' '" + NORLA_FIXTURE_MODULE_A + "' " + packedFile;
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string image = ReadFile(NORLA_FIXTURE_MODULE_A);
    const std::string packed = ReadFile(packedFile);

    // Count byte, filler, then the gzip member from its flag byte on.
    ASSERT_GT(packed.size(), 11u);
    // The first byte counts the filler bytes after it, so the member starts at 1 plus that count.
    // For example, a count of 5 puts it at offset 6.
    const size_t member = 1 + static_cast<unsigned char>(packed[0]);
    // The member starts at its flag byte, so the three bytes at that offset must not be the prefix
    // compared here.
    EXPECT_NE(packed.substr(member, 3), std::string("\x1f\x8b\x08", 3));
    EXPECT_EQ(UnpackModule(packed), image);
    // value_or("") turns a failed unpack into an empty image, which Load refuses, so the check
    // fails rather than throws.
    EXPECT_TRUE(MemoryModule::Load(UnpackModule(packed).value_or("")).IsLoaded());
}

}  // namespace
}  // namespace norla
