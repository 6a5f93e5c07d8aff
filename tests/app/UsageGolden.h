// Test helper: the usage screen's text as it must appear, byte for byte.
#pragma once

#include <string>

// The head: banner, version and the message line(s).
inline std::string ExpectedUsageHead(const char* pszMessage) {
  // Both forms of the head begin with these two lines; only what follows the version depends on
  // the message.
  std::string s = "Sonilo by the Sonilo project\nVersion 0.17\n";
  // A message is followed by an empty line, the standard text is not: "x" gives "x\n\n" before
  // "Syntax:", while without a message "Syntax:" stands on the very next line.
  if (pszMessage)
    s += std::string(pszMessage) + "\n\n";
  else
    s += "played and recorded wave files\n";
  return s;
}

// Compared byte for byte, so a change of spelling or spacing here must go together with the same
// change in the usage screen. Twelve lines of this page begin with an option; the continuation
// lines begin with blanks and do not count as option lines. The page ends its last line but adds
// no empty line, which is left to the function that joins the pages.
const char szExpectedPage1[] =
    "Syntax:\n"
    "Sonilo [Options] filename\n"
    "/h or /? displays this text\n"
    "/r       recording (default is playing)\n"
    "/8       8 bit recording (default is 16), implicate /r\n"
    "/f:n     frequency (2000hz up to 48000 hz, default=44100), implicate /r\n"
    "/u       uLaw (8 bits), implicate /r\n"
    "/a       aLaw (8 bits), implicate /r\n"
    "/m       mono (default is stereo), implicate /r\n"
    "/d       IMA ADPCM hardware compression (16 bits; 4:1), implicate /r\n"
    "/rb:n    buffersize for recording in MB (default is 16MB), implicate /r\n"
    "/st:n    if recording the clock time where the recording started\n"
    "         if playing the start time of file where the file played\n"
    "/et:n    if recording the clock time where the recording ended\n"
    "         if playing the end time of file where the file played\n"
    "/ct:n    if recording the duration of recording\n"
    "         if playing the duration of playing\n"
    "times be can specified as hh:mm:ss.ms or ss.ms\n";

// Thirteen option lines. The last one ends in "VU-meter" and a single line end, which the page
// break test relies on.
const char szExpectedPage2[] =
    "/i:x   device number, default=0\n"
    "/sp    show level (VU-meter)\n"
    "/np:n  noise level to recording in promille (0-1000, default=0), implicate /r\n"
    "/t:n   trailing time in ms, used if /np:n > 0 (default is 200 ms), implicate /r\n"
    "       if /np:n > 0 recording stopped while real noise level < /np:n\n"
    "/end   program ended if trailing time elapsed\n"
    "/src:x audio source, where x can be line, mic or cd, default is line\n"
    "       xmp: /src:line\n"
    "/v:n   set volume for playing or recording\n"
    "       If recording, volume can be the gain of mixer instead of vloume,\n"
    "       depending of hard- and software (driver)\n"
    "/mv:n  set master volume\n"
    "/nocp  no change code page\n"
    "/max:n max. file size, n is a value in bytes. If file size or max. file\n"
    "       size by file system is reached a new file will be created whith\n"
    "       a number appended on the file name.\n"
    "/nyc   no yellow color in VU-meter\n"
    "/nrc   no red color in VU-meter\n"
    "/ycl:n level for yellow color in VU-meter\n";

// Eight option lines, which with the 12 and 13 of the other pages make the 33 that the option row
// test expects. An option added to the screen changes that number as well. The closing line about
// "-" is not one of them, since an option line begins with "/" or "--".
const char szExpectedPage3[] =
    "/app   append to a existing file, the file MUST exist, implicate /r\n"
    "/o     overwrite file, implicate /r\n"
    "/cfn   change file name is file already exist, see parameter /max, imp. /r\n"
    "/p     pause on start program\n"
    "/en    enable creating new file if press key N, implicate /r\n"
    "/bufcnt buffer count for playing, default is 4\n"
    "--device=NAME the audio device by its ALSA name, see --list-devices (-D is /d)\n"
    "--quiet      no panel and no messages but errors\n"
    "several filenames play one after the other; keys > and < skip between them\n"
    "- as the filename of a recording writes a WAV stream to stdout\n";

// Starts with a line end of its own: put after a page, whose last line is already ended, it leaves
// one empty line before the question. The redirected text below does not contain it.
const char szExpectedPrompt[] = "\nmore options? (y/n)\n";

// The whole screen written into a file or a pipe: no prompts, one empty line
// between pages 1 and 2, none between pages 2 and 3.
inline std::string ExpectedUsageRedirected(const char* pszMessage) {
  // The std::string in front makes each "+" append text; two of the character arrays could not be
  // added to each other. Page 1 already ends its line, so the extra "\n" yields exactly one empty
  // line.
  return ExpectedUsageHead(pszMessage) + szExpectedPage1 + "\n" + szExpectedPage2 + szExpectedPage3;
}
