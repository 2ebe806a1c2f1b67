/*
 * Tests how ApplySkin chooses between the native skin engine and an engine image mapped in memory
 * by MemoryModule. RecordingEngine and RecordingCallLayer record which one was called and with
 * what arguments. EngineImage builds a minimal 32-bit DLL whose export table names a chosen
 * routine, and LowMemory places skin bytes below 4 GiB so that a 32-bit address can be passed to a
 * mapped engine. ApplySkin uses the mapped engine only when it exports the attach routine, the
 * call layer can run the code, and the skin's address fits in 32 bits; otherwise the native engine
 * gets the bytes. The shared state is global, so TearDown frees the loader and resets the state
 * after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/shared_state.h"
#include "skin/image_memory.h"
#include "skin/memory_module.h"
#include "skin/skin_engine.h"
#include "skin/skin_file.h"
#include "skin/skin_table.h"

namespace lumaru {
namespace {

// What a skin engine was handed.
struct Attach {
    const char* skin;
    std::uint32_t length;
    const char* password;
    std::int32_t a, b, c;
};

class RecordingEngine final : public SkinEngine {
public:
    void AttachRes(const char* skin, std::uint32_t length, const char* password, std::int32_t a,
                   std::int32_t b, std::int32_t c) override {
        calls.push_back({skin, length, password, a, b, c});
    }
    std::vector<Attach> calls;
};

// Records every call into image code and answers as told (1 by default, so a DLL maps).
class RecordingCallLayer final : public CallLayer {
public:
    std::optional<std::uint32_t> Call(std::uint32_t address,
                                      const CallArguments& arguments) override {
        calls.push_back({address, arguments});
        // A nullopt answer stands for code that could not run, so a test can set answer to make
        // every call fail.
        return answer ? answer(address) : std::optional<std::uint32_t>(1);
    }
    struct Record {
        std::uint32_t address;
        CallArguments arguments;
    };
    std::vector<Record> calls;
    std::function<std::optional<std::uint32_t>(std::uint32_t)> answer;
};

// Writes little-endian: 0x5A4D becomes the bytes 0x4D, 0x5A.
void Put16(std::string& image, std::size_t offset, std::uint16_t value) {
    image[offset] = static_cast<char>(value & 0xFF);
    image[offset + 1] = static_cast<char>(value >> 8);
}

// Byte i takes bits 8i to 8i+7, so 0x4550 becomes 0x50, 0x45, 0x00, 0x00.
void Put32(std::string& image, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        image[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

constexpr std::uint32_t kSectionRva = 0x1000;
constexpr std::uint32_t kSectionFileOffset = 0x200;
constexpr std::uint32_t kFirstExportRva = 0x1100;

// A 32-bit DLL of one section whose export table names two routines, `first` (at RVA 0x1100)
// and "SkinH_Detach".
std::string EngineImage(const std::string& first) {
    std::string image(0x400, '\0');
    // Converts an RVA inside the single section to a file offset, for example the export directory
    // at RVA 0x1010 to offset 0x210.
    const auto at = [](std::uint32_t rva) { return rva - kSectionRva + kSectionFileOffset; };
    Put16(image, 0, 0x5A4D);  // "MZ"
    Put32(image, 60, 0x40);   // e_lfanew
    const std::size_t nt = 0x40;
    Put32(image, nt, 0x4550);  // "PE\0\0"
    // Machine type i386, as the 32-bit engine requires.
    Put16(image, nt + 4, 0x14C);
    Put16(image, nt + 6, 1);                     // one section
    Put16(image, nt + 20, 0xE0);                 // size of the optional header
    Put16(image, nt + 22, 0x2102);               // executable, 32-bit, DLL
    Put16(image, nt + 24, 0x10B);                // PE32
    Put32(image, nt + 40, kSectionRva);          // entry point
    Put32(image, nt + 52, 0x10000000);           // image base
    Put32(image, nt + 56, 0x1000);               // section alignment
    Put32(image, nt + 60, 0x200);                // file alignment
    Put32(image, nt + 80, 0x2000);               // size of image
    Put32(image, nt + 84, 0x200);                // size of headers
    Put32(image, nt + 116, 16);                  // data directories
    Put32(image, nt + 120, kSectionRva + 0x10);  // export directory
    Put32(image, nt + 124, 0x100);
    // The section header follows the 4-byte signature, the 20-byte file header and the 0xE0-byte
    // optional header: nt + 248.
    const std::size_t section = nt + 248;
    std::memcpy(&image[section], ".text", 5);
    // Virtual size, RVA, raw size and raw offset. The section fills file bytes 0x200 to 0x3FF, the
    // second half of the 0x400-byte image.
    Put32(image, section + 8, 0x200);
    Put32(image, section + 12, kSectionRva);
    Put32(image, section + 16, 0x200);
    Put32(image, section + 20, kSectionFileOffset);

    // The export directory fields at offsets 16 to 36 are the ordinal base, the function and name
    // counts, and the RVAs of the address table (0x1040), the name table (0x1050) and the ordinal
    // table (0x1058).
    const std::size_t directory = at(kSectionRva + 0x10);
    Put32(image, directory + 16, 1);  // ordinal base
    Put32(image, directory + 20, 2);  // functions
    Put32(image, directory + 24, 2);  // names
    Put32(image, directory + 28, kSectionRva + 0x40);
    Put32(image, directory + 32, kSectionRva + 0x50);
    Put32(image, directory + 36, kSectionRva + 0x58);
    // The first function is placed at 0x1100 and the second at 0x1110.
    Put32(image, at(kSectionRva + 0x40), kFirstExportRva);
    Put32(image, at(kSectionRva + 0x44), kFirstExportRva + 0x10);
    // The names are read as one run of consecutive texts from the first.
    const std::uint32_t firstName = kSectionRva + 0x90;
    // The second name starts right after the first name's terminator; a 5-byte first name at
    // 0x1090 puts it at 0x1096.
    const std::uint32_t secondName = firstName + static_cast<std::uint32_t>(first.size()) + 1;
    Put32(image, at(kSectionRva + 0x50), firstName);
    Put32(image, at(kSectionRva + 0x54), secondName);
    // Name i maps to ordinal index i in the function table, so `first` resolves to 0x1100.
    Put16(image, at(kSectionRva + 0x58), 0);
    Put16(image, at(kSectionRva + 0x5A), 1);
    std::memcpy(&image[at(firstName)], first.data(), first.size());
    // Copies no terminator; the zero-filled image supplies it.
    std::memcpy(&image[at(secondName)], "SkinH_Detach", 12);
    return image;
}

// Memory below 4 GiB, so that a 32-bit engine can be handed its address.
class LowMemory {
public:
    explicit LowMemory(std::string_view contents)
        : size_(static_cast<std::uint32_t>(contents.size())),
          base_(SystemImagePlatform().ReserveAnywhere(size_)) {
        if (base_ != 0) {
            std::memcpy(data(), contents.data(), contents.size());
        }
    }
    ~LowMemory() {
        if (base_ != 0) {
            SystemImagePlatform().Release(base_, size_);
        }
    }
    LowMemory(const LowMemory&) = delete;
    LowMemory& operator=(const LowMemory&) = delete;

    // Widens the 32-bit base back to a pointer in this process.
    char* data() const { return reinterpret_cast<char*>(static_cast<std::uintptr_t>(base_)); }
    std::string_view view() const { return {data(), size_}; }
    std::uint32_t address() const { return base_; }

private:
    // Must stay declared before base_, because base_'s initialiser reads it.
    std::uint32_t size_;
    std::uint32_t base_;
};

class ApplySkinTest : public testing::Test {
protected:
    void TearDown() override {
        if (State().skinEngineLoader) {
            State().skinEngineLoader->Free();
        }
        // Resets the whole shared state so that neither a loader nor a current skin carries over
        // into the next test.
        State() = SharedState{};
    }

    // Maps an engine image through the recording call layer, as start-up would.
    std::uint32_t MapEngine(const std::string& image) {
        // The loader calls through calls_, so the default answer of 1 lets Load succeed.
        State().skinEngineLoader = std::make_shared<MemoryModule>(calls_);
        EXPECT_TRUE(State().skinEngineLoader->Load(image));
        calls_.calls.clear();  // forget the entry point's attach call
        return State().skinEngineLoader->Handle();
    }

    RecordingEngine native_;
    RecordingCallLayer calls_;
};

// The table holds exactly four skins. Each starts with ".SHE", parses with a window colour and a
// non-empty style sheet, and has a name distinct from the others. No engine image is bundled, so
// start-up has nothing to map.
TEST(SkinTableTest, FourWholeSkinsOfOurFormatHeldInConstantData) {
    const auto& table = SkinTable();
    ASSERT_EQ(table.size(), 4u);
    std::set<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(table[i].starts_with(".SHE"));
        const auto skin = ParseSkinFile(table[i]);
        ASSERT_TRUE(skin);
        EXPECT_FALSE(skin->styleSheet.empty());
        ASSERT_TRUE(skin->Colour(SkinRole::Window));
        names.insert(skin->name);
        // The same bytes at the same place on every call: an engine may keep the address.
        EXPECT_EQ(SkinTable()[i].data(), table[i].data());
    }
    EXPECT_EQ(names.size(), 4u);
    EXPECT_TRUE(SkinEngineImage().empty());
}

TEST_F(ApplySkinTest, WithoutAMappedEngineOurEngineGetsTheTableBytesThemselves) {
    // No loader at all, and a loader in which start-up mapped nothing.
    for (const bool withLoader : {false, true}) {
        SCOPED_TRACE(withLoader);
        if (withLoader) {
            State().skinEngineLoader = std::make_shared<MemoryModule>(calls_);
            // With an empty engine image, LoadSkinEngine leaves the loader's handle at 0.
            LoadSkinEngine();
            EXPECT_EQ(State().skinEngineLoader->Handle(), 0u);
        }
        native_.calls.clear();
        const std::string_view skin = SkinTable()[1];
        ApplySkin(skin, "", 0, 0, 0, native_, calls_);
        ASSERT_EQ(native_.calls.size(), 1u);
        const Attach& attach = native_.calls[0];
        EXPECT_EQ(attach.skin, skin.data());  // the constant data, not a copy
        EXPECT_EQ(attach.length, skin.size());
        // An empty password reaches the native engine as nullptr.
        EXPECT_EQ(attach.password, nullptr);
        EXPECT_EQ(attach.a, 0);
        EXPECT_EQ(attach.b, 0);
        EXPECT_EQ(attach.c, 0);
        EXPECT_EQ(State().currentSkin.bytes, skin);
        EXPECT_TRUE(calls_.calls.empty());
    }
}

TEST_F(ApplySkinTest, EachCallReplacesTheCurrentSkinAndPassesItsArgumentsInOrder) {
    const char password[] = "key";
    // Called without a call layer, every call goes to the native engine.
    ApplySkin(SkinTable()[2], "", 0, 0, 0, native_);
    ApplySkin(SkinTable()[0], password, 7, -1, 3, native_);
    ApplySkin(SkinTable()[3], nullptr, 0, 0, 0, native_);
    ASSERT_EQ(native_.calls.size(), 3u);
    EXPECT_EQ(native_.calls[1].skin, SkinTable()[0].data());
    // A non-empty password is passed through as the same pointer.
    EXPECT_EQ(native_.calls[1].password, password);
    EXPECT_EQ(native_.calls[1].a, 7);
    EXPECT_EQ(native_.calls[1].b, -1);
    EXPECT_EQ(native_.calls[1].c, 3);
    EXPECT_EQ(native_.calls[2].password, nullptr);
    EXPECT_EQ(State().currentSkin.bytes, SkinTable()[3]);
    // The current skin records the arguments of the last call only; here the third call's zeros
    // replace the 7 and -1 from the second.
    EXPECT_EQ(State().currentSkin.a, 0);
    EXPECT_EQ(State().currentSkin.b, 0);

    ApplySkin(SkinTable()[0], password, 7, -1, 3, native_);
    EXPECT_EQ(State().currentSkin.bytes, SkinTable()[0]);
    EXPECT_EQ(State().currentSkin.a, 7);
    EXPECT_EQ(State().currentSkin.b, -1);
    EXPECT_EQ(State().currentSkin.c, 3);
}

TEST_F(ApplySkinTest, AMappedEngineExportingAttachIsCalledInsteadWithSixArguments) {
    const std::uint32_t base = MapEngine(EngineImage(kAttachSkinExport));
    ASSERT_NE(base, 0u);
    const LowMemory skin(SkinTable()[1]);
    ASSERT_NE(skin.address(), 0u);

    ApplySkin(skin.view(), "", 0, 0, 0, native_, calls_);
    ApplySkin(skin.view(), "", 5, -2, 9, native_, calls_);

    EXPECT_TRUE(native_.calls.empty());
    ASSERT_EQ(calls_.calls.size(), 2u);
    const auto length = static_cast<std::uint32_t>(SkinTable()[1].size());
    EXPECT_EQ(calls_.calls[0].address, base + kFirstExportRva);
    // Ten 32-bit slots: the skin's address, its length, 0 for the empty password, then a, b and c,
    // with the remaining four slots zero.
    EXPECT_EQ(calls_.calls[0].arguments,
              (CallArguments{skin.address(), length, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(calls_.calls[1].arguments,
              (CallArguments{skin.address(), length, 0, 5, 0xFFFFFFFE, 9, 0, 0, 0, 0}));
    EXPECT_EQ(State().currentSkin.bytes, SkinTable()[1]);
}

TEST_F(ApplySkinTest, NoCallGoesThroughAnAddressTheEngineCannotServe) {
    const LowMemory skin(SkinTable()[0]);
    ASSERT_NE(skin.address(), 0u);
    struct Case {
        const char* name;
        std::string image;
        bool callLayerRuns;
        bool attachIsCalled;
    };
    const Case cases[] = {
        // The export is looked up by its exact, case-sensitive name.
        {"engine without the export", EngineImage("skinh_attachres"), true, false},
        {"engine code that cannot run here", EngineImage(kAttachSkinExport), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case maps a fresh engine and frees it at the end of the loop, so every case starts
        // with no previous calls and the default answer.
        const std::uint32_t base = MapEngine(c.image);
        ASSERT_NE(base, 0u);
        if (!c.callLayerRuns) {
            // Set after mapping, so Load still succeeds; only the attach call fails.
            calls_.answer = [](std::uint32_t) { return std::nullopt; };
        }
        native_.calls.clear();
        ApplySkin(skin.view(), "", 0, 0, 0, native_, calls_);
        // A wrong-case export name means the lookup fails and nothing is called. When the engine's
        // code cannot run, the attach call is attempted, recorded, and then falls back to the
        // native engine.
        EXPECT_EQ(calls_.calls.size(), c.attachIsCalled ? 1u : 0u);
        ASSERT_EQ(native_.calls.size(), 1u);
        EXPECT_EQ(native_.calls[0].skin, skin.data());
        calls_.answer = nullptr;
        State().skinEngineLoader->Free();
        calls_.calls.clear();
    }
}

TEST_F(ApplySkinTest, BytesBeyondA32BitAddressAreNotHandedToTheMappedEngine) {
    const std::string_view skin = SkinTable()[2];
    // The fallback is exercised only when the constant skin data lies above 4 GiB; otherwise the
    // test is skipped.
    if (reinterpret_cast<std::uintptr_t>(skin.data()) <=
        std::numeric_limits<std::uint32_t>::max()) {
        GTEST_SKIP() << "the program's data lies below 4 GiB here";
    }
    MapEngine(EngineImage(kAttachSkinExport));
    ApplySkin(skin, "", 0, 0, 0, native_, calls_);
    EXPECT_TRUE(calls_.calls.empty());  // a truncated address would point at foreign memory
    ASSERT_EQ(native_.calls.size(), 1u);
    EXPECT_EQ(native_.calls[0].skin, skin.data());
}

}  // namespace
}  // namespace lumaru
