// DosScanEnv.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "os2cp.h"

namespace {

// Sets three variables and removes a fourth, then checks that DosScanEnv tells an empty value,
// which succeeds, from a missing one, matches names whole and by case, and rejects a null name, an
// empty name or one containing an equals sign as invalid parameters.
TEST(DosScanEnv, FindsValuesAndAnswers203ForMissingOnes) {
  setenv("CPFILES_ONE", "first value", 1);
  setenv("CPFILES_ONE_TWO", "other", 1);
  setenv("CPFILES_EMPTY", "", 1);
  unsetenv("CPFILES_MISSING");
  PCSZ psz = nullptr;
  ASSERT_EQ(NO_ERROR, DosScanEnv("CPFILES_ONE", &psz));
  EXPECT_STREQ("first value", psz);
  ASSERT_EQ(NO_ERROR, DosScanEnv("CPFILES_EMPTY", &psz));
  EXPECT_STREQ("", psz);
  EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, DosScanEnv("CPFILES_MISSING", &psz));
  EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, DosScanEnv("CPFILES_ON", &psz));  // no prefix match
  EXPECT_EQ(ERROR_ENVVAR_NOT_FOUND, DosScanEnv("cpfiles_one", &psz));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosScanEnv(nullptr, &psz));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosScanEnv("", &psz));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, DosScanEnv("A=B", &psz));
}

}  // namespace
