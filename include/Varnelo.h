/* Varnelo: drive a digital oscilloscope over VISA through a flat C interface.
 *
 * Open a session with Open(), pass the handle it stores to the other instrument functions, and end
 * it with Close(). Results: -1 is the library's own refusal; every other value is the VISA status
 * of the operation, passed through unchanged (0 or a positive completion code for success, a
 * negative code for an error). Text handed back is copied without a terminating zero: pass
 * zero-filled buffers of at least 1024 bytes. */
#ifndef VARNELO_H
#define VARNELO_H

#ifdef __cplusplus
extern "C" {
#endif

/* Waveform header values: handed to the waveform file writers, filled in part by GetDataHead.
 * 512 bytes; text fields are zero-terminated. */
typedef struct dataHead {
    char AcqType[50];   /* "Peak" or "Enve" exactly: samples come as (low, high) pairs */
    char TimeBase[50];  /* horizontal scale text */
    double SkewVal;     /* channel skew, recorded as the horizontal delay */
    double TimeOrg;     /* time of the first sample, s */
    double TimeIncre;   /* time between samples, s */
    double Vorigin;     /* vertical origin, V */
    double VoltIncre;   /* volts per raw sample step */
    int ProbeRation;    /* probe ratio, recorded only */
    char VerScale[50];  /* vertical scale text */
    char OffsSet[50];   /* vertical offset text; its value is added to every volt value */
    char SheetDate[128];
    char SheetTime[128];
    int PointNumber;    /* point count, filled by GetDataHead only */
} DataHead;

/* Session and transport */
int Open(const char *resourceName, unsigned long *instrumentHandle);
int Close(unsigned long *instrumentHandle);
int ClearBuf(unsigned long instrumentHandle);
int SendCommand(unsigned long instrumentHandle, const char *cCommand);
int ReadBuf(unsigned long instrumentHandle, char *buf, unsigned long *byteLength);
int IDN(unsigned long instrumentHandle, char *idn);
int Your_Functions_Here(int x);

/* Settings and actions: one command line each, after a device clear; the result is the status of
 * the write. Real values go out rounded to six significant digits; a value that is infinite or not
 * a number is refused with -1 before anything is sent. */
int RouteImpedance(unsigned long instrumentHandle, int nImp, int SelectChannel); /* 0 fifty, 1 omega */
int ChannelState(unsigned long instrumentHandle, int nChannel, int state);       /* 0 off, else on */
int VerticalSensitivity(unsigned long instrumentHandle, int nChannel, double Vsensitivity);
int HorizontalTimebase(unsigned long instrumentHandle, double Timebase);
int ChannelOffset(unsigned long instrumentHandle, int SelectChannel, double Offset);
int AcquireMdepth(unsigned long instrumentHandle, double dMdepth);
int TriggerSource(unsigned long instrumentHandle, int SelectChannel);
/* 0 normal, 1 average, 2 peak, 3 high resolution, 4 envelope */
int AcquisitionMode(unsigned long instrumentHandle, int AcqMode);
int SetTriggerEdgeChannel(unsigned long instrumentHandle, int SelectChannel); /* same as TriggerSource */
int SetTriggerEdgeLevel(unsigned long instrumentHandle, double levelVal);
int SetTriggerEdgePolarity(unsigned long instrumentHandle, int polarity); /* 0 rising, 1 falling */
/* 0 edge, 1 pulse, 2 glitch, 3 timeout, 4 runt, 5 setup/hold, 6 slope, 7 sequence, 8 pattern,
 * 9 window, 10 video, 11 burst, 12 cascade, 13 bus */
int SetTriggerType(unsigned long instrumentHandle, int triggerIndex);
int SetWaveForm(unsigned long instrumentHandle, int formatIndex); /* 0 BYTE, 1 WORD, 2 ASCii */
int Autoset(unsigned long instrumentHandle);
int RunOsc(unsigned long instrumentHandle);
int StopOsc(unsigned long instrumentHandle);
/* Saves the channel's waveform as CSV on the instrument's own storage. A double quote in the path
 * is sent doubled; a path holding a control character, or one too long for a command line, is
 * refused with -1 before anything is sent. */
int SaveWaveform(unsigned long instrumentHandle, int SelectChannel, char *path);
int GetData(unsigned long instrumentHandle, int SelectChannel, const char *fileName, int *byteLength); /* no-op, 0 */

/* Queries: two device clears, the command line, one read. The result is the status of the read,
 * VI_SUCCESS_TERM_CHAR (0x3FFF0005) for a normal reply. The output is written on every call past
 * the handle check, a null address excepted: text queries copy the reply without its line feed and
 * without a terminator (zero bytes when the read failed); numeric queries store 0 when no reply
 * text arrived. */
int QueryRouteImpedance(unsigned long instrumentHandle, int SelectChannel, char *imp);
int GetChannelOffset(unsigned long instrumentHandle, int SelectChannel, char *dOffset);
int GetTimeBase(unsigned long instrumentHandle, char *timeBase);
int GetVerScale(unsigned long instrumentHandle, int SelectChannel, char *verScale);
int QueryAcquireMdepth(unsigned long instrumentHandle, double *dMdepth);
int QueryAcquisitionMode(unsigned long instrumentHandle, char *acqMode);
int QueryTriggerEdgeLevel(unsigned long instrumentHandle, double *levelVal);
int GetFrequency(unsigned long instrumentHandle, int SelectChannel, char *dFreq);
int GetPeak(unsigned long instrumentHandle, int SelectChannel, char *dPeak);
int GetAmpl(unsigned long instrumentHandle, int SelectChannel, char *dAmpl);
int GetRiseTime(unsigned long instrumentHandle, int SelectChannel, char *dRiseTime);
int GetPeriod(unsigned long instrumentHandle, int SelectChannel, char *dPeriod);
int GetWaveformTorigin(unsigned long instrumentHandle, int SelectChannel, double *timeOrg);
int GetWaveformTimeIncre(unsigned long instrumentHandle, int SelectChannel, double *timeIncre);
int GetWaveformVorigin(unsigned long instrumentHandle, int SelectChannel, double *vorigin);
int GetWaveformVoltIncre(unsigned long instrumentHandle, int SelectChannel, double *voltIncre);
int GetTraceTorigin(unsigned long instrumentHandle, int SelectChannel, double *timeOrg);
int GetTraceTimeIncre(unsigned long instrumentHandle, int SelectChannel, double *timeIncre);
int GetTraceVorigin(unsigned long instrumentHandle, int SelectChannel, double *vorigin);
int GetTraceVoltIncre(unsigned long instrumentHandle, int SelectChannel, double *voltIncre);
/* Counts are stored as unsigned 32-bit values: a negative reply as its two's complement, a reply
 * beyond int as the nearest int first. */
int GetProbeRatio(unsigned long instrumentHandle, int SelectChannel, unsigned long *probeRatio);
int GetChannelSkew(unsigned long instrumentHandle, int SelectChannel, double *skewVal);
int GetWaveFormFormat(unsigned long instrumentHandle, char *waveformFormat);
int GetWaveformPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *waveformPoints);
int GetTracePoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *tracePoints);
int GetWaveformDataPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *dataPoints);
int GetScreenWaveformDataPoint(unsigned long instrumentHandle, int SelectChannel, unsigned long *dataPoints);

/* Waveform capture and export. The block transfers into memory need room for the whole block;
 * the file transfers write the waveform file in the layout that the file name's extension names
 * ("bin", "wfm", "csv", "txt"). */
int GetWaveFormData(unsigned long instrumentHandle, int SelectChannel, unsigned char *data, int *byteLength);
int SaveScreenWaveformByte(unsigned long instrumentHandle, int SelectChannel, char *data, int *byteLength);
int SaveScreenWaveformWord(unsigned long instrumentHandle, int SelectChannel, unsigned short *data, int *byteLength);
int GetWaveformDataToFile(unsigned long instrumentHandle, const char *filename, int SelectChannel, char *modelType,
                          struct dataHead *headStruct);
int GetScreenWaveformDataToFile(unsigned long instrumentHandle, const char *filename, int SelectChannel,
                                char *modelType, struct dataHead *headStruct);
int GetWaveformImage(unsigned long instrumentHandle, const char *filename);

/* Waveform file conversion. BinSwitchToCsvFun writes a .bin waveform file as comma-separated text:
 * 0, or -1 after a message box when a file cannot be opened or the text cannot be written.
 * GetDataHead reads six header values of a .bin, .wfm, .csv or .txt waveform file into *headStruct:
 * 0, or -1 with the record untouched for another file type or a file that cannot be opened. */
int BinSwitchToCsvFun(const char *sourceFilePath, const char *targetFilePath);
int GetDataHead(const char *filename, struct dataHead *headStruct);

#ifdef __cplusplus
}
#endif

#endif
