// The password that locks an armed alarm, and how it is kept.
//
// The settings keep it under "#22" as a salted, slow digest that names how it was made:
// "pbkdf2-sha256:ITERATIONS:SALT:HASH", the salt and the hash in lowercase hexadecimal. The
// password itself is never stored. A value that older versions stored there, the double MD5
// digest (32 hexadecimal digits), is still accepted; once the right password has been typed, the
// next save stores it in the salted form. Within a run, PasswordDigest (wake/Unit5.h) holds the
// double MD5 digest of the password once it is known.
#pragma once

#include <string>

// The text kept under "#22"; empty when no password is set.
extern std::string PasswordRecord;
// The library that makes and checks the salted digest, loaded with its first use: libcrypto.
// Without it a new password holds for the run only, and a salted digest stored earlier cannot be
// checked and counts as no password, so that the owner is never locked out.
extern std::string PasswordCryptoLibrary;

// Whether a password is set, for this run or stored.
bool PasswordSet();
// Whether the typed text is the password. When it is, PasswordDigest is set, and an older
// stored value is replaced by the salted form for the next save.
bool PasswordMatches(const std::string& typed);
// Sets the password saved in the settings window; an empty text removes it. False when the
// password holds for this run only, because the salted digest cannot be made.
bool SetPassword(const std::string& typed);
// Takes the value read under "#22". One that is neither form, or whose figures are out of
// bounds, counts as no password.
void LoadPasswordRecord(const std::string& stored);
// Forgets the password, as at program start.
void ResetPassword();
