#pragma once
// The edger's link to the controller of an automation cell as the blockless loading and the
// job-data exchange use it: the typed sends by path, the edger's and the job-data command slots
// (the pending command's number and parameters, taken by acknowledging it) and whether the
// controller is reached. NRacIo implements it over librac; tests answer it with an in-process
// fake.
//
// Called on the cycles' threads; the values come from the link's own threads.

#include <string>

class NCellLink {
public:
    virtual ~NCellLink() = default;

    virtual void SendBool(const char* path, bool value) = 0;
    virtual void SendInt(const char* path, int value) = 0;
    virtual void SendDouble(const char* path, double value) = 0;
    virtual void SendString(const char* path, std::string value) = 0;

    // The command `command` is pending for the edger (its flag is raised).
    virtual bool IsEdgerCommand(int command) const = 0;
    // Takes the pending command: its flag is lowered and the controller told.
    virtual void AcknowledgeEdgerCommand() = 0;
    virtual bool IsConnected() const = 0;

    // The last command number and parameters the controller wrote for the edger.
    virtual int GetEdgerCommandId() const = 0;
    virtual int GetEdgerIntParameterA() const = 0;
    virtual double GetEdgerDoubleParameterA() const = 0;
    virtual std::string GetEdgerStringParameterA() const = 0;

    // The job-data slot, as the edger's: the command `command` is pending; taking it lowers its
    // flag; the last number and text parameter the controller wrote there.
    virtual bool IsJobDataCommand(int command) const = 0;
    virtual void AcknowledgeJobDataCommand() = 0;
    virtual int GetJobDataCommandId() const = 0;
    virtual std::string GetJobDataStringParameterA() const = 0;
};
