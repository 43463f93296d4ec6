// The host's message texts, as DCL and RMS print them.
#pragma once

namespace vmshost {

// The texts carry no line end, since OutLine and Fail add CR LF. The letter between the hyphens is
// the severity: W for warning, E for error, F for fatal.
inline constexpr const char* kIvVerb =
    "%DCL-W-IVVERB, unrecognized command verb - check validity and spelling";
inline constexpr const char* kIvQual =
    "%DCL-W-IVQUAL, unrecognized qualifier - check validity, spelling, and placement";
inline constexpr const char* kIvKeyw =
    "%DCL-W-IVKEYW, unrecognized keyword - check validity and spelling";
inline constexpr const char* kInsfPrm =
    "%DCL-W-INSFPRM, missing command parameters - supply all required parameters";
inline constexpr const char* kMaxParm =
    "%DCL-W-MAXPARM, too many parameters - reenter command with fewer parameters";
inline constexpr const char* kValReq =
    "%DCL-W-VALREQ, missing qualifier or keyword value - supply all required values";
inline constexpr const char* kIvValue =
    "%DCL-W-IVVALU, invalid value syntax - check use of special characters";
// Carries the PARMDEL text, so search for that identifier, not for the constant's name, when
// matching output.
inline constexpr const char* kUnbalanced =
    "%DCL-W-PARMDEL, invalid parameter delimiter - check use of special characters";

// These stand as messages of their own, hence the leading percent sign.
inline constexpr const char* kSyntax = "%RMS-F-SYN, file specification syntax error";
inline constexpr const char* kDirSyntax = "%RMS-F-DIR, error in directory name";
inline constexpr const char* kBadDevice =
    "%RMS-F-DEV, error in device name or inappropriate device type for operation";
inline constexpr const char* kWildNotAllowed = "%RMS-F-WLD, invalid wildcard operation";
// From here to kDirNotEmpty the leading hyphen marks a continuation line, which belongs below a
// percent message saying what failed; Fail takes the two as one text with CR LF between them.
inline constexpr const char* kDirNotFound = "-RMS-E-DNF, directory not found";
inline constexpr const char* kFileNotFound = "-RMS-E-FNF, file not found";
inline constexpr const char* kFileExists = "-RMS-E-FEX, file already exists, not superseded";
inline constexpr const char* kNoPriv =
    "-RMS-E-PRV, insufficient privilege or file protection violation";
inline constexpr const char* kCreateFailed = "-RMS-E-CRE, ACP file create failed";
inline constexpr const char* kExtendFailed = "-RMS-F-EXT, ACP file extend failed";
inline constexpr const char* kExDiskQuota = "-SYSTEM-F-EXDISKQUOTA, disk quota exceeded";
inline constexpr const char* kDirNotEmpty = "-SYSTEM-F-DIRNOTEMPTY, directory file is not empty";

// Complete in itself and reported by the command rather than by RMS, as its facility name shows.
inline constexpr const char* kNoFiles = "%DIRECT-W-NOFILES, no files found";
inline constexpr const char* kDelVer =
    "%DELETE-E-DELVER, explicit version number or wild card required";
// Has no percent sign, facility or severity; Interrupt prints it on a line of its own.
inline constexpr const char* kInterrupt = "*INTERRUPT*";

}  // namespace vmshost
