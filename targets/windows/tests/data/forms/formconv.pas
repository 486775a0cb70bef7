{ Converts form files between their text and binary forms with the Free Pascal class library, and
  writes a stream of a component whose published properties hold the value types that text forms
  cannot express (currency, single, date, 64-bit integer):
    formconv bin form.txt form.bin   (ObjectTextToBinary)
    formconv txt form.bin form.txt   (ObjectBinaryToText)
    formconv values - values.bin     (WriteComponent of TValues)
  Build: fpc -O2 -FE<output folder> formconv.pas }
program formconv;

{$mode objfpc}{$H+}

uses
  Classes, SysUtils;

type
  TValues = class(TComponent)
  private
    FMoney: Currency;
    FRatio: Single;
    FWhen: TDateTime;
    FCount: Int64;
    FCaption: string;
  published
    property Money: Currency read FMoney write FMoney;
    property Ratio: Single read FRatio write FRatio;
    property When: TDateTime read FWhen write FWhen;
    property Count: Int64 read FCount write FCount;
    property Caption: string read FCaption write FCaption;
  end;

var
  Source, Dest: TStream;
  Values: TValues;
begin
  if ParamCount <> 3 then
  begin
    WriteLn(StdErr, 'usage: formconv bin|txt|values <input> <output>');
    Halt(2);
  end;
  Dest := TFileStream.Create(ParamStr(3), fmCreate);
  try
    if ParamStr(1) = 'values' then
    begin
      Values := TValues.Create(nil);
      try
        Values.Name := 'Values1';
        Values.Money := 1234.5678;
        Values.Ratio := 0.25;
        Values.When := 36526.5;
        Values.Count := 12345678901;
        Values.Caption := 'Sum';
        Dest.WriteComponent(Values);
      finally
        Values.Free;
      end;
    end
    else
    begin
      Source := TFileStream.Create(ParamStr(2), fmOpenRead or fmShareDenyWrite);
      try
        if ParamStr(1) = 'bin' then
          ObjectTextToBinary(Source, Dest)
        else
          ObjectBinaryToText(Source, Dest);
      finally
        Source.Free;
      end;
    end;
  finally
    Dest.Free;
  end;
end.
