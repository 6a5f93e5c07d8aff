// The project's contact address, named at the end of the library's fatal
// messages ("please send file *.exc to ...") and wherever a text asks the user
// to write to the maintainers. A string literal, so that texts can be joined
// with it at compile time.
#pragma once

#define YM_CONTACT_ADDRESS "sonilo-maintainers@lists.sonilo.org"
