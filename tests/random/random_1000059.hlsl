cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= uint(int(b) >> (source[d % 42].y & 31));
  array[uint(min(int(id), int(u))) & 3] = ((id & 7) < 1 ? (c & 65535u) : max(a, 2011307581u));
  a = (min(a, b) % (316592387u | 2));
  array[(c >> (v & 31)) & 3] = d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = (a - (((c ^ c) & 1) == 0 ? a : a));
  b ^= ((u >= u ? c : id) + 2147483647u);
  c += (c % (1041627336u | 2));
  [branch] if (((array[id & 3] ^ b) & 1) == 0) {
    [branch] if (int(uniforms[v & 3].w) < int((firstbithigh(v)))) { d += uint(max(int(uint(int(a) >> (c & 31))), int(d))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (((uint(int(d) >> (5u & 31)) ^ array[a & 3]) & 1) == 0) {
        a = c;
      } else {
        a ^= b;
        b ^= uint(min(int(max(d, u)), int(2544808858u)));
      }
      [branch] if (v >= (i0 ^ 4294967295u)) {
        [branch] if (int(max(d, 3174417779u)) < int(uint(int(b) >> (1500863917u & 31)))) { break; }
        { precise uint t = uint(((float(u) * float(c) + float(d)) + min(asfloat(b), asfloat(c)))); b += t; }
        u = v;
      }
    } }
    b = (int((-id)) < int((c ^ d)) ? (c >> (3867034467u & 31)) : uint(min(int(v), int(b))));
    d ^= b;
  } }
  c += texels.Load(int3((c | b) & 7, (id << (uniforms[0].z & 31)) & 7, 0)).w;
  b = (d % (texels.Load(int3(c & 7, v & 7, 0)).w | 2));
  d = (min(d, d) >> ((c ^ c) & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uint(min(int(v), int(65u)))) >= int(i0)) { { precise uint t = uint((image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).x - (float(i0) - float(b)))); b += t; } continue; }
    d = ((a % (65u | 2)) & (d * 3872137861u));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 1) {
    { precise uint t = uint(int(min((frac(abs(float(int(d))))), min(float(b), float(int(d)))))); a = t; }
    [branch] if ((firstbithigh(v)) < uniforms[1].z) {
      b += ((int(d) < int(a) ? c : id) & (a | a));
      [branch] if (int(c) >= int((b + uniforms[3].z))) {
        a += (uint(int(a) >> (id & 31)) << ((int(d) < int(id) ? b : d) & 31));
        a ^= ((d * 233347695u) / (id | 1));
      } else {
        { precise uint t = array[uint(max(int(id), int(c))) & 3]; b += t; }
        v += (u >= uint(min(int(uniforms[3].z), int(1557527625u))) ? (uniforms[2].z - 1662252140u) : v);
      }
      [forcecase] switch ((v - u) & 7) {
      case 5: {
        c = d;
        break;
      }
      case 2: {
        c += ((d + 1621313502u) * 3071103231u);
        break;
      }
      default: {
        a += (texels.Load(int3(b & 7, b & 7, 0)).x >> (1986996099u & 31));
        break;
      }
      case 6:
      case 1: {
        { uint t = b; b = a; a = t; }
        { precise uint t = ((trunc((float(a & 0xFFFF) * 0.25))) > float(c) ? a : 1u); b += t; }
        break;
      }
      }
      { precise uint t = uint(max((round(float(id))), float(a))); b += t; }
    }
    b += min(b, d);
    [branch] if (d >= (-id)) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        c ^= (-uint(int(image.SampleLevel(nearest, (float2(v & 7, d & 7) + 0.5) / 8.0, 0).y)));
        [branch] if ((((u ^ u) ^ (v ^ v)) & 1) == 0) { c += (b - uint(max(int(b), int(a)))); break; }
      } }
      { precise uint t = uint(min(((float(id) - float(int(a))) - min(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).z, image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).z)), (0.5 + (floor((float(id & 0xFFFF) * 0.25)))))); c += t; }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= b;
        d = b;
        u = (-(uint(abs(int(u)))));
        b = i0;
      } }
    } else {
      [branch] if (uint(max(int(v), int(uniforms[1].z))) >= (v % (280666363u | 2))) {
        d = (firstbithigh((d + id)));
        a = (uint(max(int(u), int(1953189202u))) / ((int(id) >= int(a) ? id : c) | 1));
        { precise uint t = uint(max((min(-0.0, float(a)) * (float(a & 0xFFFF) * 0.25)), float(c))); b = t; }
      } else {
        a ^= uint(min(int(uint(int(a) >> (d & 31))), int((c ^ id))));
        { precise uint t = uint(((65536.0 * (float(c & 0xFFFF) * 0.25)) - asfloat(id))); d ^= t; }
        a += uint(int((uint(abs(int(c))))) >> ((id >> (uniforms[1].z & 31)) & 31));
      }
    }
  } else {
    [branch] if (((a ^ (countbits(d))) & 1) == 0) {
      { uint t = c; c = a; a = t; }
      a += (v / ((a >> (d & 31)) | 1));
      { precise uint t = uint(int((uniforms[2].z / (31u | 1))) >> ((int(d) < int(a) ? a : id) & 31)); c = t; }
    }
    { precise uint t = min((b + 2224164498u), 88072374u); c ^= t; }
    d += (source[b % 42].z ^ a);
  }
  array[min(d, b) & 3] = b;
  [branch] if ((((a - d) ^ array[id & 3]) & 1) == 0) { d += uint(int(image.SampleLevel(nearest, (float2(source[c % 42].y & 7, (a * 1329754664u) & 7) + 0.5) / 8.0, 0).y)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = uint(int((u - 3528134569u)) >> ((v / (v | 1)) & 31));
  [branch] if ((((firstbithigh(uniforms[2].z)) ^ (int(u) >= int(u) ? v : u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (((firstbitlow(c)) & 3) != ((int(c) < int(c) ? d : d) & 3)) {
    a += a;
    [branch] if ((((u + a) ^ (firstbitlow(b))) & 1) == 0) {
      d ^= id;
      { uint t = b; b = d; d = t; }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        { precise uint t = uint(int((max((float(b & 0xFFFF) * 0.25), image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).x) * (0.5 * float(uniforms[2].z)) + (-float(int(a)))))); c ^= t; }
        [branch] if ((uint(abs(int(u)))) < max(v, 3785669354u)) { c += (typed[b & 63] ^ 5u); continue; }
      } }
    }
    [branch] if (uint(max(int(b), int(d))) < (uint(abs(int(a))))) {
      a ^= d;
    } else {
      u ^= v;
      [branch] if (a >= (firstbithigh(a))) {
        { precise uint t = ((saturate(min(float(v), image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).z))) == min((float(c) * float(a) + (float(id & 0xFFFF) * 0.25)), (float(d & 0xFFFF) * 0.25)) ? id : 65u); c ^= t; }
        { uint t = d; d = a; a = t; }
        { precise uint t = uint((float(u) + (float(int(id)) + float(int(c))))); a += t; }
      } else {
        { uint t = b; b = c; c = t; }
      }
      [branch] if ((source[v % 42].z & 3) != (typed[uniforms[0].z & 63] & 3)) {
        { precise uint t = uint(saturate((float(c & 0xFFFF) * 0.25)) * 255.0); a = t; }
        array[uint(int(image.SampleLevel(nearest, (float2(d & 7, u & 7) + 0.5) / 8.0, 0).z)) & 3] = max(id, (id - 4294967280u));
        d ^= uint(int(texels.Load(int3(c & 7, a & 7, 0)).x) >> (b & 31));
        array[id & 3] = array[min(id, v) & 3];
      } else {
        b ^= (firstbithigh((id << (4263551121u & 31))));
        u = (uint(max(int(u), int(u))) - 16777215u);
        { uint t = c; c = d; d = t; }
        a ^= raw.Load((b & 63) * 4);
      }
    }
  } else {
    [branch] if (int(uint(min(int(b), int(b)))) >= int(c)) {
      [branch] if ((a << (uniforms[3].z & 31)) < u) {
        b += uint(int(array[id & 3]) >> ((b + d) & 31));
      }
      [forcecase] switch ((a - b) & 7) {
      case 6: {
        c += uint(int(image.SampleLevel(nearest, (float2(((id & 7) < 1 ? c : id) & 7, array[d & 3] & 7) + 0.5) / 8.0, 0).y));
        { precise uint t = ((uint(abs(int(d)))) >> (b & 31)); c = t; }
        break;
      }
      case 0:
      default: {
        v = source[uniforms[0].z % 42].y;
        break;
      }
      case 2: {
        array[texels.Load(int3(a & 7, c & 7, 0)).y & 3] = a;
        break;
      }
      }
    } else {
      v ^= uint(max(int(max(v, 255u)), int(5u)));
      [branch] if (((u << (b & 31)) & 3) != ((c / (u | 1)) & 3)) {
        { precise uint t = uint(int(min(((float(c & 0xFFFF) * 0.25) - float(int(a))), (-1.0 + image.SampleLevel(nearest, (float2(a & 7, b & 7) + 0.5) / 8.0, 0).y)))); c = t; }
      } else {
        v = uint(max(int(min(v, u)), int((uniforms[1].z - v))));
        d = ((v ^ v) ^ 32u);
        d += b;
        b ^= (~(b / (a | 1)));
      }
    }
    [branch] if ((id >> (255u & 31)) < c) {
      [branch] if ((raw.Load((id & 63) * 4) & 3) != ((a % (d | 2)) & 3)) {
        v = u;
        c ^= (max(id, a) >> (b & 31));
        d += ((uniforms[0].z | 3832690231u) >= min(c, id) ? uniforms[0].z : uint(int(c) >> (1449899287u & 31)));
        d = (id >> (2882480672u & 31));
      } else {
        { precise uint t = asuint(clamp((round((ceil(float(id))))), -1e30, 1e30)); b = t; }
        b += (d ^ b);
        c ^= d;
        c += (uint(max(int(d), int(c))) | (reversebits(id)));
      }
    } else {
      [branch] if (int((v >> (65u & 31))) >= int((firstbithigh(v)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (typed[c & 63] < (d & 743579537u)) {
        { precise uint t = asuint(clamp((-0.0 * float(int(a))), -1e30, 1e30)); a += t; }
      } else {
        v ^= u;
        d += (firstbitlow((a - id)));
      }
    }
  }
  [branch] if (((u ^ uniforms[uniforms[0].z & 3].w) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        a ^= array[i1 & 3];
        array[(b / (b | 1)) & 3] = (array[a & 3] / (31u | 1));
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((id & 7) < 4) { { precise uint t = uint(min(float(b), (-0.0 - float(int(id))))); c ^= t; } continue; }
        a ^= (countbits(max(id, b)));
        a = (-(uint(abs(int(c)))));
      } }
      [branch] if (int((reversebits(a))) < int((id & u))) { continue; }
      [branch] if (int(uint(int(a) >> (a & 31))) >= int(uint(min(int(u), int(c))))) { a += array[uint(max(int(b), int(d))) & 3]; continue; }
    } }
  } else {
    { precise uint t = uint(max(float(d), (floor(float(int(id)))))); d ^= t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((d & 3) != ((id << (uniforms[0].z & 31)) & 3)) { continue; }
  } }
  b = u;
  d ^= array[(b ^ d) & 3];
  d += (typed[c & 63] << (max(c, a) & 31));
  d ^= uint(int(max(d, a)) >> (2040137871u & 31));
  d ^= (d ^ 1593727499u);
  b += ((d + a) ^ (b % (d | 2)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
struct Control { float4 position : POSITION; uint4 values : VALUES; };
Control vs(uint vertex : SV_VertexID) {
  Control output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; uint4 mixed : MIXED; };
Patch Constants(InputPatch<Control, 3> points, uint patch : SV_PrimitiveID) {
  Patch output = {{1, 1, 1}, 1, points[0].values + points[1].values.yzwx * 3u + (points[2].values ^ patch)};
  return output;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
Control hs(InputPatch<Control, 3> points, uint corner : SV_OutputControlPointID) {
  Control output = points[corner];
  output.values ^= Hull((output.values.x + corner) % 42);
  return output;
}
[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings output;
  output.position = points[0].position * weights.x + points[1].position * weights.y +
                    points[2].position * weights.z;
  output.values = (points[1].values ^ patch.mixed) + Domain(patch.mixed.y % 42);
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[2].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 95;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
