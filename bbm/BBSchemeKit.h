// The scheme kit: what every scheme file needs besides its own behaviour.
//
// In the class:                       In its one source file, after the includes:
//   class BBMgr_X : public BBMgr_Y {    BB_DEFINE_SCHEME(BBMgr_X, 42, "X style", "..\\BBMgr_X")
//       BB_SCHEME_MEMBERS(BBMgr_X)
//   public:                           The definition writes the file-name constant kFile
//       using BBMgr_Y::BBMgr_Y;       (the text the scheme's errors name), the class
//       ...                           check, Construct, the destructor with its debug
//   };                                line and the registration under the id's rank.
//
// Construct builds the class from the core's record, so a scheme either
// inherits its base's constructors or declares `explicit C(const
// BB_SCHEME_PARAMS& p)`; members carry default initialisers.
//
// A class that owns buffers declares `void ReleaseOwned();` with its own
// members only: the destructor calls it after the debug line. A base's
// ReleaseOwned is the base's own business (its destructor).
#pragma once

#include <type_traits>

#include "bbm/BBSchemeRegistration.h"
#include "bbm/BadBlockMgr.h"
#include "platform/ose/ose.h"

namespace bbm {
namespace kit {

// A friend of every kit class, so a private ReleaseOwned is found too.
struct Access {
    template <typename C, typename = void>
    struct Owns : std::false_type {};
    template <typename C>
    struct Owns<C, std::void_t<decltype(&C::ReleaseOwned)>>
        : std::is_same<decltype(&C::ReleaseOwned), void (C::*)()> {};

    // Calls C::ReleaseOwned only where C itself declares it, never a base's.
    template <typename C>
    static void Release(C& scheme) {
        if constexpr (Owns<C>::value) scheme.ReleaseOwned();
    }
};

}  // namespace kit
}  // namespace bbm

// The kit's members of a scheme class; leaves the class in public access.
#define BB_SCHEME_MEMBERS(Class)                                    \
    friend struct bbm::kit::Access;                                 \
public:                                                             \
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);        \
    ~Class() override;                                              \
    const char* SchemeFile() const override;

// As BB_DEFINE_SCHEME, with the destructor's debug line given (the text some
// schemes print differs from their class name).
#define BB_DEFINE_SCHEME_AS(Class, dtor_line, unique_id, display_name, file_text)  \
    namespace {                                                                    \
    [[maybe_unused]] constexpr const char* kFile = file_text;                      \
    }                                                                              \
    BB_SCHEME_CLASS_CHECK(Class);                                                  \
    BadBlockMgr* Class::Construct(BB_SCHEME_PARAMS* params) {                      \
        return new (ALIGNED_BUF) Class(*params);                                   \
    }                                                                              \
    Class::~Class() {                                                              \
        dbgprintf("%s", dtor_line);                                                \
        bbm::kit::Access::Release(*this);                                          \
    }                                                                              \
    const char* Class::SchemeFile() const { return file_text; }                   \
    BB_REGISTER_SCHEME(unique_id, display_name, file_text, &Class::Construct)

#define BB_DEFINE_SCHEME(Class, unique_id, display_name, file_text) \
    BB_DEFINE_SCHEME_AS(Class, #Class ": dtor\n", unique_id, display_name, file_text)
