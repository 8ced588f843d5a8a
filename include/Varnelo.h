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
