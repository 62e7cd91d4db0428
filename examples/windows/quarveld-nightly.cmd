@echo off
rem QUARVELD every night, started by the Task Scheduler (quarveld-nightly.xml)
rem in the board's folder, where QUARVELD.CFG is.  It checks the board, runs
rem only when the check finds nothing that could halt or abort a run, and
rem appends both transcripts and each status, told by name, to quarveld.log.
rem Its own status is that of the last step, which the Task Scheduler shows
rem as the task's "Last Run Result".
rem
rem QUARVELD is the program: on the PATH, in the board's folder, or set here.
setlocal
if not defined QUARVELD set QUARVELD=quarveld.exe

>> quarveld.log echo ==== %DATE% %TIME% in %CD%
"%QUARVELD%" --check >> quarveld.log 2>&1
set STATUS=%ERRORLEVEL%
set SAID=ended with status %STATUS%
if "%STATUS%"=="0" set SAID=found nothing that could halt or abort a run: status 0
if "%STATUS%"=="1" set SAID=found what would abort a run: status 1, no run made
if "%STATUS%"=="2" set SAID=found what would halt a run: status 2, no run made
>> quarveld.log echo quarveld check %SAID%
if not "%STATUS%"=="0" exit /b %STATUS%

"%QUARVELD%" >> quarveld.log 2>&1
set STATUS=%ERRORLEVEL%
set SAID=ended with status %STATUS%
if "%STATUS%"=="0" set SAID=completed: status 0
if "%STATUS%"=="1" set SAID=aborted: status 1, see the error above
if "%STATUS%"=="2" set SAID=halted: status 2, an empty listing or none to pick
if "%STATUS%"=="130" set SAID=was stopped by Ctrl+C or Ctrl+Break: status 130
>> quarveld.log echo quarveld run %SAID%
exit /b %STATUS%
