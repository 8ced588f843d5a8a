/* Varnelo: drive a digital oscilloscope over VISA through a flat C interface.
 *
 * Sessions. Open() a VISA resource into a handle variable that holds 0, pass the handle to the
 * instrument functions, and end the session with Close(). The library serves one session at a time
 * (every Open replaces the process-wide resource manager) and is not thread-safe: make the calls one
 * at a time. It loads the VISA library at its first VISA call, and tries again at every call until
 * one loads: libvisa.so, then libvisa.so.0, through the dynamic loader's search path on Linux;
 * visa32.dll, then visa64.dll, from the Windows system directory only.
 *
 * Results. -1 is the library's own refusal and is never a VISA status. Every other result is the
 * status of a VISA operation, passed through unchanged: 0 or a positive completion code for
 * success, a negative code for an error. The codes the functions hand back most are defined below;
 * a VISA library may hand back others, which arrive the same way. Close, ClearBuf, GetData,
 * SaveScreenWaveformWord, BinSwitchToCsvFun, GetDataHead and Your_Functions_Here have results of
 * their own, given beside them. An instrument function given the handle 0, or where unsigned long
 * has 64 bits a handle that does not fit a 32-bit VISA session, returns -1 and sends nothing; any
 * other handle goes to the VISA library as it is. Open sets a timeout of 10 s for every
 * operation (GetWaveformDataToFile sets longer ones for deep memories), so a reply that does not
 * come costs 10 s and ends in VI_ERROR_TMO.
 *
 * Memory. Every buffer belongs to the caller: no function allocates memory for the caller or keeps
 * a pointer after it returns. The file functions take their working memory (some 16 to 56 KiB) from
 * the heap for the length of the call and return -1 when it cannot be had. No function's own stack
 * frame is over 16 KiB; in all, a call takes at most about 15.3 KiB (15,640 bytes) of the calling
 * thread's stack (the transfers into memory, with their 12,800-byte working buffer, take the most);
 * the VISA library's own functions take theirs on top, and so does the dynamic loader where it
 * binds a function at its first call. Text handed back is copied without its line feed and
 * without a terminating zero, and no capacity is passed: give zero-filled buffers of at least 1024
 * bytes.
 *
 * Numbers. Real values go out and are read back with "." as the decimal point, whatever locale the
 * host has set. */
#ifndef VARNELO_H
#define VARNELO_H

#ifdef __cplusplus
extern "C" {
#endif

/* Status codes, with the VISA standard's values, as int, the type that the functions return. A
 * VISA header defines the same names as macros, each its own way. So that both headers can be
 * used in one program, in either order, each name here is skipped where a header included before
 * this one has defined it, and is not a macro itself (an enumerator in C, a constant in C++): a
 * VISA header included after this one then defines it again without a clash. The preprocessor
 * therefore does not see these names: #ifdef VI_SUCCESS is false and #if VI_ERROR_TMO < 0 reads
 * 0 < 0 unless a VISA header has defined them. Error codes are offsets from the most negative
 * 32-bit value: printed as unsigned hexadecimal they read 0xBFFF.... */
#define VARNELO_VI_ERROR_BASE (-0x7FFFFFFF - 1)
#if defined(__cplusplus) && defined(__GNUC__)
/* A host built with -Wunused-const-variable must not hear of the names it does not use. */
#define VARNELO_STATUS(name, value) static const int name __attribute__((__unused__)) = (value);
#elif defined(__cplusplus)
#define VARNELO_STATUS(name, value) static const int name = (value);
#else
#define VARNELO_STATUS(name, value) enum { name = (value) };
#endif

#ifndef VI_SUCCESS
VARNELO_STATUS(VI_SUCCESS, 0) /* the operation completed; a read: it ended on END */
#endif
#ifndef VI_SUCCESS_TERM_CHAR
VARNELO_STATUS(VI_SUCCESS_TERM_CHAR, 0x3FFF0005) /* a read ended on the termination character, the line feed */
#endif
#ifndef VI_SUCCESS_MAX_CNT
VARNELO_STATUS(VI_SUCCESS_MAX_CNT, 0x3FFF0006) /* a read ended because the count asked for had arrived */
#endif
#ifndef VI_ERROR_SYSTEM_ERROR
/* 0xBFFF0000: the VISA library failed, or the one found lacks an operation that this library calls */
VARNELO_STATUS(VI_ERROR_SYSTEM_ERROR, VARNELO_VI_ERROR_BASE + 0x3FFF0000)
#endif
#ifndef VI_ERROR_INV_OBJECT
VARNELO_STATUS(VI_ERROR_INV_OBJECT, VARNELO_VI_ERROR_BASE + 0x3FFF000E) /* 0xBFFF000E: not an open session */
#endif
#ifndef VI_ERROR_RSRC_NFOUND
VARNELO_STATUS(VI_ERROR_RSRC_NFOUND, VARNELO_VI_ERROR_BASE + 0x3FFF0011) /* 0xBFFF0011: no such instrument */
#endif
#ifndef VI_ERROR_INV_RSRC_NAME
/* 0xBFFF0012: malformed resource name */
VARNELO_STATUS(VI_ERROR_INV_RSRC_NAME, VARNELO_VI_ERROR_BASE + 0x3FFF0012)
#endif
#ifndef VI_ERROR_TMO
VARNELO_STATUS(VI_ERROR_TMO, VARNELO_VI_ERROR_BASE + 0x3FFF0015) /* 0xBFFF0015: the timeout passed first */
#endif
#ifndef VI_ERROR_IO
VARNELO_STATUS(VI_ERROR_IO, VARNELO_VI_ERROR_BASE + 0x3FFF003E) /* 0xBFFF003E: the transfer failed */
#endif
#ifndef VI_ERROR_LIBRARY_NFOUND
/* 0xBFFF009E: no VISA library could be loaded */
VARNELO_STATUS(VI_ERROR_LIBRARY_NFOUND, VARNELO_VI_ERROR_BASE + 0x3FFF009E)
#endif
#ifndef VI_ERROR_CONN_LOST
/* 0xBFFF00A6: the connection is gone */
VARNELO_STATUS(VI_ERROR_CONN_LOST, VARNELO_VI_ERROR_BASE + 0x3FFF00A6)
#endif
#undef VARNELO_STATUS

/* Waveform header values, 512 bytes. The caller fills one before a capture to a file
 * (GetWaveformDataToFile, GetScreenWaveformDataToFile), from the queries named beside each field;
 * the screen capture takes the GetTrace... queries where the waveform capture takes the
 * GetWaveform... ones. The writers record the values in the file's header and convert every sample
 * with them: volt = VoltIncre x raw + Vorigin + (the number in OffsSet), and the time of row k is
 * TimeOrg + k x TimeIncre. Nothing is queried for the caller: a zero-filled DataHead gives a file
 * whose volt and time values are all 0. A text field is read up to its first zero byte or to the end
 * of its array. The text queries leave no terminator, so zero the record before copying replies in.
 * GetDataHead fills six of the fields from a saved file. */
typedef struct dataHead {
    char AcqType[50];    /* QueryAcquisitionMode; exactly "Peak" or "Enve": samples come as (low, high) pairs */
    char TimeBase[50];   /* GetTimeBase */
    double SkewVal;      /* GetChannelSkew; recorded as the horizontal delay */
    double TimeOrg;      /* GetWaveformTorigin / GetTraceTorigin: time of the first sample, s */
    double TimeIncre;    /* GetWaveformTimeIncre / GetTraceTimeIncre: time between samples, s */
    double Vorigin;      /* GetWaveformVorigin / GetTraceVorigin: vertical origin, V */
    double VoltIncre;    /* GetWaveformVoltIncre / GetTraceVoltIncre: volts per raw sample step */
    int ProbeRation;     /* GetProbeRatio; recorded only, not applied to the volts */
    char VerScale[50];   /* GetVerScale */
    char OffsSet[50];    /* GetChannelOffset; its value is added to every volt value */
    char SheetDate[128]; /* the caller's own date text; recorded as "date,time" with SheetTime */
    char SheetTime[128]; /* the caller's own time text */
    int PointNumber;     /* not read by the writers (the block gives the count); filled by GetDataHead */
} DataHead;

/* Session and transport */

/* Opens the resource (e.g. "TCPIP::192.168.1.10::5025::SOCKET"; NULL is taken as "") and stores the
 * session in *instrumentHandle, which must hold 0 on entry. Sets text mode (a read ends on the line
 * feed), the 10 s timeout and 1024-byte buffers; their statuses are not looked at. Returns -1 for a
 * NULL instrumentHandle or one that is not 0 (nothing is called); the resource manager's negative
 * status (VI_ERROR_LIBRARY_NFOUND, VI_ERROR_SYSTEM_ERROR); the open's negative status
 * (VI_ERROR_RSRC_NFOUND, VI_ERROR_INV_RSRC_NAME, ...), with the handle left 0; or, opened, the open's
 * status: VI_SUCCESS or a positive completion code. */
int Open(const char *resourceName, unsigned long *instrumentHandle);
/* Closes the session and the resource manager of the last Open, and sets *instrumentHandle to 0.
 * 0, whatever the VISA library says; -1 for NULL or a handle the instrument functions refuse. */
int Close(unsigned long *instrumentHandle);
/* A device clear: the instrument drops its pending output. 1 when the clear returned VI_SUCCESS,
 * 0 for any other status (positive completion codes too), -1 for the handle 0. */
int ClearBuf(unsigned long instrumentHandle);
/* A device clear, then the text as one line: a line feed is added unless the text ends in one.
 * The clear happens first whatever the text. Returns the write's status (VI_SUCCESS); -1 for the
 * handle 0 (no clear), and after the clear for NULL, an empty text, or one longer than 1022 bytes
 * before its line feed (the text is read no further than 1024 bytes; nothing is sent). */
int SendCommand(unsigned long instrumentHandle, const char *cCommand);
/* One read of at most 1024 bytes. *byteLength is an output only: its value on entry is ignored, and
 * buf must have room for 1024 bytes. Returns the read's status:
 *   VI_SUCCESS_TERM_CHAR  the reply up to its line feed: buf gets it without the line feed,
 *                         *byteLength its length.
 *   VI_SUCCESS            the read ended on END: buf gets every byte, *byteLength their count.
 *   anything else         (VI_SUCCESS_MAX_CNT: 1024 bytes and no line feed; VI_ERROR_TMO: the line
 *                         did not end in time) buf gets nothing; *byteLength is the count the read
 *                         took, and those bytes are lost.
 * -1 for the handle 0, and for a read that ended on a termination character other than the line
 * feed (buf and *byteLength untouched). A NULL buf or byteLength is not written. */
int ReadBuf(unsigned long instrumentHandle, char *buf, unsigned long *byteLength);
/* "*IDN?" after two device clears, then one ReadBuf. Only a reply ending on its line feed
 * (VI_SUCCESS_TERM_CHAR) is copied to idn ("maker,model,serial,version", no line feed, no
 * terminator); on any other status idn is untouched. Returns ReadBuf's status; the write's status is
 * not looked at, the read follows whatever it did. NULL idn: the query is made, nothing copied. */
int IDN(unsigned long instrumentHandle, char *idn);
/* A sample export: returns x. */
int Your_Functions_Here(int x);

/* Settings and actions: one command line each, after a device clear; the result is the status of the
 * write (VI_SUCCESS), or -1 for the handle 0 with nothing sent. Whether the instrument took the
 * setting is not checked. Above each function stands the line it sends (without its line feed):
 * the instrument's documentation of that command gives the unit and the range of the value. <ch>
 * is the channel number as given: no argument is checked against the instrument's channels or
 * ranges. Real values (<x>) go out as "%g" with "." as the decimal point, rounded to six
 * significant digits; a value that is infinite or not a number is refused with -1 before anything
 * is sent. An index outside a function's list gives -1: with nothing sent, except for
 * AcquisitionMode and SetWaveForm, which make one device clear first. */
/* ":chan<ch>:imp fifty" (nImp 0) or ":chan<ch>:imp omega" (1) */
int RouteImpedance(unsigned long instrumentHandle, int nImp, int SelectChannel);
/* ":chan<ch> off" (state 0) or ":chan<ch> on" (any other state) */
int ChannelState(unsigned long instrumentHandle, int nChannel, int state);
/* ":chan<ch>:scal <x>" */
int VerticalSensitivity(unsigned long instrumentHandle, int nChannel, double Vsensitivity);
/* ":tim <x>" */
int HorizontalTimebase(unsigned long instrumentHandle, double Timebase);
/* ":chan<ch>:offs <x>" */
int ChannelOffset(unsigned long instrumentHandle, int SelectChannel, double Offset);
/* ":acq:mdep <x>" */
int AcquireMdepth(unsigned long instrumentHandle, double dMdepth);
/* ":trig:edge:sour c<ch>" */
int TriggerSource(unsigned long instrumentHandle, int SelectChannel);
/* ":acq norm", ":acq aver", ":acq peak", ":acq hres", ":acq env" for AcqMode 0 to 4 (normal, average, peak,
 * high resolution, envelope) */
int AcquisitionMode(unsigned long instrumentHandle, int AcqMode);
/* The same as TriggerSource: ":trig:edge:sour c<ch>" */
int SetTriggerEdgeChannel(unsigned long instrumentHandle, int SelectChannel);
/* ":trig:edge:lev <x>" */
int SetTriggerEdgeLevel(unsigned long instrumentHandle, double levelVal);
/* ":TRIGger:EDGE:SLOPe RISing" (polarity 0) or ":TRIGger:EDGE:SLOPe FALLing" (1) */
int SetTriggerEdgePolarity(unsigned long instrumentHandle, int polarity);
/* ":TRIGger:TYPE <type>" with, for triggerIndex 0 to 13: EDGE, PULSE, GLITCH, TIMEOUT, RUNT, SETHOLD (setup and
 * hold), SLOPE, SEQU (sequence), PATTERN, WIN (window), VIDeo, BURST, CASCADE, BUS */
int SetTriggerType(unsigned long instrumentHandle, int triggerIndex);
/* The transfer format: ":WAVeform:FORMat BYTE", ":WAVeform:FORMat WORD" or ":WAVeform:FORMat ASCii" for
 * formatIndex 0, 1 or 2. The block transfers set the one they need. */
int SetWaveForm(unsigned long instrumentHandle, int formatIndex);
/* ":AUToscale" */
int Autoset(unsigned long instrumentHandle);
/* ":RUN" */
int RunOsc(unsigned long instrumentHandle);
/* ":STOP" */
int StopOsc(unsigned long instrumentHandle);
/* ":SAVE:WAVE C<ch>,CSV,"<path>"": saves the channel's waveform as CSV on the instrument's own storage. A double
 * quote in the path is sent doubled; a NULL path, a path holding a control character, or one that makes the
 * line longer than 1022 bytes is refused with -1 before anything is sent. */
int SaveWaveform(unsigned long instrumentHandle, int SelectChannel, const char *path);
/* Does nothing and reads none of its arguments: 0. */
int GetData(unsigned long instrumentHandle, int SelectChannel, const char *fileName, int *byteLength);

/* Queries: two device clears, the command line given above each function (<ch> is the channel
 * number as given, unchecked), one read of at most 1024 bytes. The result is the status of the
 * read: VI_SUCCESS_TERM_CHAR for a normal reply, VI_ERROR_TMO when no whole line came in time,
 * VI_SUCCESS_MAX_CNT for 1024 bytes without a line feed, -1 where ReadBuf gives -1; and -1 for the
 * handle 0 with the output untouched. Past the handle check the output is written whatever the
 * status, unless its address is NULL:
 * - text queries (char *) copy what ReadBuf hands over: the reply without its line feed and without
 *   a terminator; when ReadBuf hands over nothing they write as many zero bytes as the read took,
 *   up to 1024;
 * - real queries (double *) store what atof reads at the start of the reply text, 0 when it holds
 *   no number or no text was handed over;
 * - count queries (unsigned long *) store what atoi reads, as an unsigned 32-bit value: a negative
 *   reply as its two's complement, a reply beyond int as the nearest int first. */
/* ":chan<ch>:imp?" */
int QueryRouteImpedance(unsigned long instrumentHandle, int SelectChannel, char *imp);
/* ":chan<ch>:offs?" */
int GetChannelOffset(unsigned long instrumentHandle, int SelectChannel, char *dOffset);
/* ":TIMebase?" */
int GetTimeBase(unsigned long instrumentHandle, char *timeBase);
/* ":CHANnel<ch>:SCALe?" */
int GetVerScale(unsigned long instrumentHandle, int SelectChannel, char *verScale);
/* ":acq:mdep?" */
int QueryAcquireMdepth(unsigned long instrumentHandle, double *dMdepth);
/* ":ACQuire:TYPe?" */
int QueryAcquisitionMode(unsigned long instrumentHandle, char *acqMode);
/* ":trig:edge:lev?" */
int QueryTriggerEdgeLevel(unsigned long instrumentHandle, double *levelVal);
/* ":meas:freq? c<ch>" */
int GetFrequency(unsigned long instrumentHandle, int SelectChannel, char *dFreq);
/* ":meas:peak? c<ch>" */
int GetPeak(unsigned long instrumentHandle, int SelectChannel, char *dPeak);
/* ":meas:ampl? c<ch>" */
int GetAmpl(unsigned long instrumentHandle, int SelectChannel, char *dAmpl);
/* ":meas:rtim? c<ch>" */
int GetRiseTime(unsigned long instrumentHandle, int SelectChannel, char *dRiseTime);
/* ":MEASure:PERiod? C<ch>" */
int GetPeriod(unsigned long instrumentHandle, int SelectChannel, char *dPeriod);
/* The waveform's parameters (the block of GetWaveFormData and GetWaveformDataToFile) ... */
/* ":waveform:data:horigin? C<ch>" */
int GetWaveformTorigin(unsigned long instrumentHandle, int SelectChannel, double *timeOrg);
/* ":waveform:data:hincrement? C<ch>" */
int GetWaveformTimeIncre(unsigned long instrumentHandle, int SelectChannel, double *timeIncre);
/* ":waveform:data:vorigin? C<ch>" */
int GetWaveformVorigin(unsigned long instrumentHandle, int SelectChannel, double *vorigin);
/* ":waveform:data:vincrement? C<ch>" */
int GetWaveformVoltIncre(unsigned long instrumentHandle, int SelectChannel, double *voltIncre);
/* ... and the screen waveform's (SaveScreenWaveformByte, ...Word, GetScreenWaveformDataToFile). */
/* ":waveform:trace:horigin? C<ch>" */
int GetTraceTorigin(unsigned long instrumentHandle, int SelectChannel, double *timeOrg);
/* ":waveform:trace:hincrement? C<ch>" */
int GetTraceTimeIncre(unsigned long instrumentHandle, int SelectChannel, double *timeIncre);
/* ":waveform:trace:vorigin? C<ch>" */
int GetTraceVorigin(unsigned long instrumentHandle, int SelectChannel, double *vorigin);
/* ":waveform:trace:vincrement? C<ch>" */
int GetTraceVoltIncre(unsigned long instrumentHandle, int SelectChannel, double *voltIncre);
/* ":channel<ch>:probe?" */
int GetProbeRatio(unsigned long instrumentHandle, int SelectChannel, unsigned long *probeRatio);
/* ":channel<ch>:skew?" */
int GetChannelSkew(unsigned long instrumentHandle, int SelectChannel, double *skewVal);
/* ":WAVeform:FORMat?" */
int GetWaveFormFormat(unsigned long instrumentHandle, char *waveformFormat);
/* Point counts: of the waveform (GetWaveformPoint, GetWaveformDataPoint) and of the screen waveform
 * (GetTracePoint, GetScreenWaveformDataPoint). In peak and envelope acquisition a point is a
 * (low, high) pair of samples, so the block holds two samples a point. */
/* ":waveform:data:point? C<ch>" */
int GetWaveformPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *waveformPoints);
/* ":waveform:trace:point? C<ch>" */
int GetTracePoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *tracePoints);
/* ":WAVeform:DATA:POINt? C<ch>" */
int GetWaveformDataPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *dataPoints);
/* ":WAVeform:TRACe:POINt? C<ch>" */
int GetScreenWaveformDataPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *dataPoints);

/* Block transfers into memory: the channel's waveform (GetWaveFormData) or screen waveform
 * (SaveScreenWaveform...) as raw samples, not volts (a file transfer converts them). Each sets the
 * transfer format it needs, sends the query and reads the block's header, which announces the
 * block's byte count. The data then goes straight into the caller's memory, which must have room
 * for the whole block the instrument announces: a sample (a byte, or a word in WORD format) for
 * every point of the matching point count query, two in peak and envelope acquisition. The library
 * cannot check the room; a larger block runs past the buffer. All three read on through reads that
 * end early, as reads over a network do, until the block has arrived. All three return -1 for the
 * handle 0 (nothing sent), for a malformed block header (not "#", a digit count of "1" to "9", "A"
 * or "B", and that many decimal digits; nothing stored), and for a NULL data with a block
 * that is not empty (the block is left unread; the next device clear drops it). A NULL byteLength
 * is not written. */
/* BYTE format, one byte a sample. -1 when fewer bytes arrived than announced (those that did are in
 * data, *byteLength untouched) and when the byte after the data is not a line feed (data and
 * *byteLength stored all the same). Otherwise *byteLength is the block's byte count and the result
 * is the status of the one-byte read of that line feed: VI_SUCCESS when the VISA library saw END
 * with it, VI_SUCCESS_MAX_CNT when it did not. */
int GetWaveFormData(unsigned long instrumentHandle, int SelectChannel, unsigned char *data, int *byteLength);
int SaveScreenWaveformByte(unsigned long instrumentHandle, int SelectChannel, char *data, int *byteLength);
/* WORD format: one word from every two bytes, low byte first, (count + 1) / 2 words in all; the last
 * word of an odd count has one byte (its high byte 0). A word whose bytes come in two reads is put
 * together. A read that delivers nothing ends the transfer after that one timeout: -1, with the
 * words that arrived stored (a lone last byte as a word of its own) and *byteLength the bytes
 * received. Otherwise *byteLength is the byte count and the result 0 when the byte after the words
 * is a line feed, -1 when not (the words and *byteLength stored all the same). */
int SaveScreenWaveformWord(unsigned long instrumentHandle, int SelectChannel, unsigned short *data, int *byteLength);

/* Captures to a waveform file: the channel's waveform (GetWaveformDataToFile) or screen waveform
 * (GetScreenWaveformDataToFile), in BYTE format, written while it arrives. headStruct holds the
 * values the caller filled (see DataHead); modelType goes into the "Model" record (NULL: empty).
 * The layout follows the text after the file name's last ".", compared case-sensitively:
 *   "bin"  16 header records at fixed offsets in the first 1024 bytes, then one little-endian
 *          32-bit float of volts per sample;
 *   "wfm"  the same header, then the raw sample bytes;
 *   "csv"  the records as lines, then "Time(s),Volt(V)" and one row per sample;
 *   "txt"  the same rows without the time column;
 *   other  (e.g. "BIN", or no ".") the records back to back in the first 1024 bytes, then the raw
 *          sample bytes.
 * In peak and envelope acquisition a row holds a (low, high) pair of volts. The point count
 * ("NumPoints") is the count the block announces, in points; the records are written with "%g"
 * and cut at 99 bytes. The file is written as bytes, with line feeds on every platform.
 * GetWaveformDataToFile queries the memory depth first and sets the timeout from it: 10 s up to
 * 160000 points, 80 s up to 16000000, none beyond; 10 s again at the end.
 * Returns -1 for the handle 0, a NULL filename or headStruct (nothing sent); for a malformed block
 * header (no file is created or changed); when the memory for the writer cannot be had (nothing
 * sent, no file touched); and when the file cannot be created or written (or closed). Both read on
 * through reads that end early until the block has arrived; a pair of peak
 * or envelope samples split between two reads is put together. Otherwise the result is the status
 * of the last data read. When the block arrived whole, that is VI_SUCCESS (the read ended on END)
 * or VI_SUCCESS_MAX_CNT (it filled its count), but VI_ERROR_TMO when it ended by the timeout (no
 * END with the block's last bytes, its line feed late or missing): the file is complete all the
 * same. When the block stopped coming, it is that read's negative status, such as VI_ERROR_TMO,
 * or -1 when the VISA library reported success for it: the file then holds the samples that
 * arrived, under the announced point count. So VI_ERROR_TMO alone does not say that samples are
 * missing; the file's samples against its "NumPoints" record do.
 * GetWaveformDataToFile reads on after a read that timed out with data (a slow block may keep
 * coming), so a block that stops costs it two timeouts; GetScreenWaveformDataToFile ends at such a
 * read. */
int GetWaveformDataToFile(unsigned long instrumentHandle, const char *filename, int SelectChannel,
                          const char *modelType, const struct dataHead *headStruct);
int GetScreenWaveformDataToFile(unsigned long instrumentHandle, const char *filename, int SelectChannel,
                                const char *modelType, const struct dataHead *headStruct);
/* The screen image, in the type that the text after the file name's last "." names (e.g. "bmp"; at
 * most 49 bytes of it, sent as it is), written unchanged to the file. Returns -1 for the handle 0,
 * a NULL filename, a type holding a control character or ";", or when the memory for the file's
 * output cannot be had (nothing sent); for a malformed block header, as when the instrument does
 * not answer that type within the timeout (no file); and when the file cannot be created or written
 * (or closed). Otherwise the status of the last read. When the image arrived whole, that is
 * VI_SUCCESS or VI_SUCCESS_MAX_CNT, but VI_ERROR_TMO when that read ended by the timeout (no END
 * with the image's last bytes): the file is complete all the same. When it stopped coming, that
 * read's negative status, such as VI_ERROR_TMO, or -1 when the VISA library reported success for
 * it, with the bytes that arrived in the file. A device clear drops the rest of the reply. */
int GetWaveformImage(unsigned long instrumentHandle, const char *filename);

/* Waveform file conversion; no instrument needed. */
/* Writes a .bin waveform file as comma-separated text (a text stream: CR LF line ends on Windows),
 * replacing the target: the 16 records as lines, "Time(s),Volt(V)" (peak and envelope:
 * "Time(s),Volt_L(V),Volt_H(V)"), and one row per float, or per pair of floats, for at most the
 * recorded point count, fewer when the file ends first. Row k has the time X_ORG + k x X_INC
 * (pairs: X_ORG + 2k x X_INC). 0, or -1 after a message box when the memory for the conversion
 * cannot be had (no file opened), the source cannot be opened or read (a directory), the target is
 * the source itself (the same file under any name, or a link to it; the source is left as it was),
 * the target cannot be created (a NULL path counts as such) or the text cannot be written. The box
 * is modal on Windows and holds the calling thread until it is closed; elsewhere it is a line on
 * standard error. */
int BinSwitchToCsvFun(const char *sourceFilePath, const char *targetFilePath);
/* Reads six header values of a .bin, .wfm, .csv or .txt waveform file (by the name's extension,
 * case-sensitive; CR LF line ends read as LF) into *headStruct. AcqType, TimeBase and VerScale get
 * 20 bytes from behind their record's key and comma: the value with its line feed ("Peak\n"),
 * zero-padded to 20 bytes, or the first 20 bytes of a longer value, then without a terminator. The
 * rest of these fields stays as it was, so zero the record first.
 * TimeOrg and TimeIncre get atof of the X_ORG and X_INC values, PointNumber atoi of NumPoints. A
 * field whose record is missing, and every other field, is left untouched. 0 once the file is read,
 * whatever it held; -1 with the record untouched for NULL arguments, another extension, a file that
 * cannot be opened, or one that yields no record at all (an empty file, a directory). */
int GetDataHead(const char *filename, struct dataHead *headStruct);

#ifdef __cplusplus
}
#endif

#endif
