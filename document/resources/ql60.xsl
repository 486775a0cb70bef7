<?xml version="1.0" encoding="utf-8"?>
<!-- Validation report: the summary, then every target and every validation with the items
     checked ("count") and the faults found ("errorcount"). -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="html" encoding="utf-8" indent="yes"/>

  <xsl:key name="type" match="/qlstatistics/summary/validations/validation" use="@id"/>

  <xsl:template match="/qlstatistics">
    <html>
      <head>
        <title><xsl:value-of select="@title"/></title>
        <link rel="stylesheet" type="text/css" href="{@css}"/>
      </head>
      <body>
        <h1><xsl:value-of select="@title"/></h1>
        <p class="date"><xsl:value-of select="@reportdate"/> (<xsl:value-of select="@version"/>)</p>
        <xsl:apply-templates select="summary"/>
        <xsl:apply-templates select="targets/target"/>
        <xsl:if test="options/@legend = '1'">
          <h2>Legend</h2>
          <dl class="legend">
            <dt>Count</dt><dd>The number of items that the validation checked.</dd>
            <dt>Errors</dt><dd>The number of items that the validation found faulty.</dd>
            <dt>Kind 1</dt><dd>Missing translations.</dd>
            <dt>Kind 2</dt><dd>Checks of translated texts and hotkeys.</dd>
            <dt>Kind 3</dt><dd>Checks of form components and controls.</dd>
          </dl>
        </xsl:if>
      </body>
    </html>
  </xsl:template>

  <xsl:template match="summary">
    <h2>Project</h2>
    <table class="summary">
      <tr><th>Name</th><td><xsl:value-of select="name"/></td></tr>
      <tr><th>Location</th><td><xsl:value-of select="location"/></td></tr>
      <tr><th>Created</th><td><xsl:value-of select="created"/></td></tr>
      <tr><th>Targets</th><td><xsl:value-of select="targetcount"/></td></tr>
      <tr><th>Language</th><td><xsl:value-of select="targetlanguage"/></td></tr>
    </table>
    <h2>Validations</h2>
    <table class="validations">
      <tr><th>Validation</th><th>Kind</th><th>Count</th><th>Errors</th></tr>
      <xsl:for-each select="validations/validation">
        <xsl:call-template name="row">
          <xsl:with-param name="name" select="@name"/>
        </xsl:call-template>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template match="target">
    <h2>Target <xsl:value-of select="file"/></h2>
    <table class="target">
      <tr><th>Type</th><td><xsl:value-of select="type"/></td></tr>
      <tr><th>Native language</th><td><xsl:value-of select="native"/></td></tr>
    </table>
    <table class="validations">
      <tr><th>Validation</th><th>Kind</th><th>Count</th><th>Errors</th></tr>
      <xsl:for-each select="validations/validation">
        <xsl:call-template name="row">
          <xsl:with-param name="name" select="key('type', @id)/@name"/>
        </xsl:call-template>
      </xsl:for-each>
    </table>
  </xsl:template>

  <xsl:template name="row">
    <xsl:param name="name"/>
    <tr>
      <xsl:attribute name="class">
        <xsl:choose>
          <xsl:when test="@errorcount &gt; 0">errors</xsl:when>
          <xsl:otherwise>clean</xsl:otherwise>
        </xsl:choose>
      </xsl:attribute>
      <td class="name"><xsl:value-of select="$name"/></td>
      <td class="number"><xsl:value-of select="@kind"/></td>
      <td class="number count"><xsl:value-of select="@count"/></td>
      <td class="number errorcount"><xsl:value-of select="@errorcount"/></td>
    </tr>
  </xsl:template>
</xsl:stylesheet>
