cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (uniforms[b & 3].w - 2147483647u);
  [forcecase] switch ((u ^ 2688698880u) & 7) {
  default: {
    [branch] if ((((c % (d | 2)) ^ v) & 1) == 0) {
      b = uint(min(int(id), int(2675693622u)));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int(uint(int(u) >> (uniforms[2].z & 31))) >= int(uniforms[3].z)) { d = (array[id & 3] + 3838345806u); break; }
      } }
      array[min(d, 1541098779u) & 3] = uint(max(int((~u)), int(c)));
      a = (max(a, a) & 65535u);
    }
    c = id;
    break;
  }
  case 6: {
    [forcecase] switch ((a ^ 3273860039u) & 7) {
    case 6: {
      u ^= ((v % (uniforms[2].z | 2)) % (1941444431u | 2));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= (uniforms[i0 & 3].w ^ (~u));
        [branch] if (int((int(v) < int(i0) ? v : v)) < int(i0)) { discard; }
        b = (uniforms[2].z + (c ^ a));
        [branch] if ((uint(abs(int(a)))) < d) { c += (firstbithigh((a - a))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      a += c;
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v += (min(v, 3196739813u) << (max(v, v) & 31));
      } }
      break;
    }
    default:
    case 5: {
      v = ((uniforms[3].z >> (32u & 31)) * (uniforms[0].z | 1978684565u));
      [forcecase] switch (u & 7) {
      case 7:
      default: {
        b ^= b;
        v = uint(max(int((countbits(u))), int(1487096471u)));
        break;
      }
      case 5: {
        [branch] if (((d ^ min(c, 1520957198u)) & 1) == 0) { a = ((b >> (128245355u & 31)) >> (256420152u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += b;
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 0: {
    d ^= uniforms[2].z;
    array[id & 3] = ((c ^ u) | (b / (3454272801u | 1)));
    break;
  }
  case 3: {
    [forcecase] switch (max(id, uniforms[0].z) & 7) {
    case 7: {
      d = (-(a & id));
      break;
    }
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d ^= c;
      } }
      break;
    }
    case 0: {
      [branch] if (b >= (b - 2118206132u)) {
        c = a;
        array[(uint(abs(int(id)))) & 3] = (min(u, 2147483648u) / (916292297u | 1));
        c = (array[c & 3] - (a % (c | 2)));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = a; a = b; b = t; }
        u ^= (source[u % 42].y << ((reversebits(i0)) & 31));
        c ^= ((d % (2132695799u | 2)) * (i0 - d));
        v ^= min((i0 >= uniforms[1].z ? i0 : uniforms[3].z), 255u);
      } }
      break;
    }
    }
    [branch] if (int(min(id, 1329212529u)) < int((-d))) {
      a = uint(max(int(id), int(raw.Load((a & 63) * 4))));
      [branch] if (((int(uniforms[3].z) >= int(v) ? uniforms[3].z : u) & 3) != ((uniforms[1].z * v) & 3)) { array[((id & 7) < 2 ? v : c) & 3] = (uniforms[id & 3].w & (firstbitlow(d))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 6) {
        c = d;
      } else {
        a = uint(max(int(uint(min(int(a), int(a)))), int(id)));
        v ^= (v % (u | 2));
        v ^= (uint(min(int(uniforms[0].z), int(641u))) % (64u | 2));
        v ^= ((firstbitlow(u)) & (v ^ uniforms[3].z));
      }
      d = uint(int((v << (534998033u & 31))) >> (b & 31));
    }
    break;
  }
  case 4: {
    d = uniforms[1].z;
    break;
  }
  }
  { uint t = c; c = a; a = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        [branch] if (((c ^ (firstbithigh(d))) & 1) == 0) { v ^= (~(int(i0) < int(i2) ? uniforms[0].z : i1)); continue; }
        array[(id >> (id & 31)) & 3] = ((c / (id | 1)) >> ((firstbitlow(c)) & 31));
        b ^= max((b % (a | 2)), 3574841318u);
      } }
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    v = ((i0 << (1677486666u & 31)) ^ 2613944254u);
    b = (uint(abs(int(d))));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uniforms[(u % (1u | 2)) & 3].w;
  [branch] if ((u + 485401424u) < max(u, 3u)) { b = (b - (c / (v | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b += ((reversebits(a)) - (int(c) < int(a) ? d : id));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d += raw.Load(((d | d) & 63) * 4);
    [forcecase] switch ((uniforms[3].z - v) & 7) {
    case 6: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v += uniforms[(i1 + 1839297486u) & 3].w;
      } }
      break;
    }
    case 1:
    case 3:
    default: {
      [branch] if (int((i0 | 1366877290u)) >= int((v + i0))) { array[(d - v) & 3] = ((uint(abs(int(uniforms[2].z)))) * uniforms[2].z); break; }
      break;
    }
    case 0:
    case 7: {
      b = b;
      u ^= ((v << (3451230584u & 31)) % (1310921637u | 2));
      break;
    }
    }
    b ^= (array[u & 3] % ((a - 0u) | 2));
    array[(b + 4130562743u) & 3] = (typed[u & 63] + 255u);
  } }
  array[(b | 16777215u) & 3] = b;
  u = (firstbitlow(uniforms[u & 3].w));
  c ^= ((a - b) | d);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(max(int(v), int(uniforms[3].z)))) < int((u & 1528345740u))) {
    [branch] if (int((u ^ 2147483648u)) < int(((v & 3) != (uniforms[0].z & 3) ? uniforms[1].z : uniforms[0].z))) {
      [branch] if (uint(min(int(id), int(v))) < min(c, c)) {
        c += (id ^ 7u);
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= (max(c, b) * (c & 1u));
        [branch] if (uint(int(a) >> (b & 31)) < (id % (a | 2))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(id) < int(id)) { v ^= v; break; }
        d += uint(max(int(raw.Load((b & 63) * 4)), int(3053669060u)));
      } }
      u = (firstbitlow(max(u, v)));
      [branch] if ((id & 7) < 4) {
        b += array[max(d, uniforms[1].z) & 3];
        b ^= uint(max(int((firstbitlow(d))), int((c - b))));
        [branch] if ((b % (id | 2)) >= (id ^ b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        b += max((uniforms[1].z >= v ? id : a), a);
        b = ((a * id) - (~c));
      }
    } else {
      array[array[uniforms[3].z & 3] & 3] = (array[d & 3] * 4241063459u);
      c = id;
    }
  }
  [branch] if (((d & b) & 3) != (uint(max(int(d), int(id))) & 3)) {
    [branch] if (uniforms[0].z >= (uniforms[1].z >= uniforms[3].z ? u : v)) { u ^= (u / ((uniforms[1].z ^ 2147483647u) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    d ^= raw.Load((max(a, 2147483647u) & 63) * 4);
    [branch] if ((((u * u) ^ (u / (v | 1))) & 1) == 0) {
      [forcecase] switch ((reversebits(b)) & 7) {
      case 5:
      case 3: {
        a ^= min(min(c, id), a);
        [branch] if (u >= v) { c ^= ((u + id) * (a % (a | 2))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        d = array[(d * 65u) & 3];
        break;
      }
      case 2: {
        v += uint(int(uniforms[u & 3].w) >> ((v >> (u & 31)) & 31));
        b += (uint(max(int(c), int(65u))) / ((b + a) | 1));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((max(d, 31u) & 3) != (b & 3)) { b += (((id & 3) != (a & 3) ? a : d) - array[id & 3]); break; }
        a += ((uint(abs(int(i0)))) >> (uint(min(int(d), int(3694866487u))) & 31));
        c += uint(max(int(uint(int(b) >> (c & 31))), int(1269438551u)));
      } }
      [branch] if (min(uniforms[2].z, 3819057028u) < uint(min(int(u), int(2u)))) {
        array[(d ^ d) & 3] = (int(source[a % 42].x) < int(u) ? (d / (c | 1)) : (reversebits(v)));
        { uint t = c; c = d; d = t; }
        array[(a / (a | 1)) & 3] = c;
      } else {
        b ^= ((d ^ d) | min(d, d));
        u = ((-v) / (1509130551u | 1));
        u += u;
      }
      [branch] if (((c ^ uint(min(int(a), int(v)))) & 1) == 0) {
        [branch] if (int((((c ^ v) & 1) == 0 ? d : b)) >= int((a | b))) { v = ((u | u) % ((u << (3858041004u & 31)) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        c = uint(min(int(d), int(980539074u)));
      }
    }
  }
  [branch] if (int((uniforms[3].z * u)) >= int(uint(max(int(u), int(u))))) {
    a ^= a;
    a += c;
    u = (-(((u ^ uniforms[2].z) & 1) == 0 ? v : uniforms[0].z));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      a += (id & b);
      array[uint(max(int(u), int(id))) & 3] = uint(int(uint(int(a) >> (16u & 31))) >> (1236901994u & 31));
      [branch] if ((d & 628628367u) < uniforms[i0 & 3].w) { array[(int(b) >= int(a) ? d : c) & 3] = ((id & 7) < 5 ? (b & a) : source[id % 42].z); break; }
    } }
  }
  u += (uint(min(int(v), int(u))) % (3605406244u | 2));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    d = (b << ((a * b) & 31));
    [branch] if (int(a) >= int(uint(max(int(c), int(id))))) {
      [branch] if (int(id) < int((countbits(c)))) { break; }
      u = (raw.Load((i0 & 63) * 4) << (uniforms[u & 3].w & 31));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u = uniforms[uint(min(int(i1), int(i0))) & 3].w;
        { uint t = d; d = c; c = t; }
      } }
    }
    b += ((id ^ b) ^ 16777215u);
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[min(id, a) & 3] = (reversebits((reversebits(d))));
  { uint t = a; a = c; c = t; }
  d = (uint(int(u) >> (a & 31)) << (2199826729u & 31));
  c ^= source[uniforms[3].z % 42].z;
  d ^= (uint(min(int(b), int(u))) | (id ^ id));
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
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
