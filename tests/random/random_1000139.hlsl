// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (id < (d << (a & 31))) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d ^= (reversebits(max(c, b)));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b += array[c & 3];
        d += (uint(int(b) >> (uniforms[2].z & 31)) >> ((v ^ 2147483647u) & 31));
        [branch] if (((d % (d | 2)) & 3) != ((b % (641u | 2)) & 3)) { continue; }
      } }
      [branch] if (int((a / (1305140213u | 1))) < int((b & 3780757176u))) { continue; }
      [branch] if (int((id ^ 32u)) < int(d)) {
        b += b;
        a = c;
        [branch] if (((countbits(v)) & 3) != ((u & 2147483648u) & 3)) { { precise uint t = asuint(clamp(float(id), -1e30, 1e30)); a = t; } continue; }
      }
    } }
    [branch] if (((-u) & 3) != (uniforms[3].z & 3)) {
      c = ((b * 1275412840u) ^ (countbits(id)));
      array[(firstbitlow(id)) & 3] = uniforms[3].z;
    }
  } else {
    b ^= ((id + uniforms[0].z) / (3291541312u | 1));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (array[id & 3] >= (((d ^ d) & 1) == 0 ? d : b)) {
        { precise uint t = (countbits((b | id))); b = t; }
        array[(((a ^ d) & 1) == 0 ? a : b) & 3] = (b - 2205944226u);
      }
      [branch] if ((d >> (255u & 31)) >= (b % (c | 2))) { { precise uint t = uint((float(i0 & 0xFFFF) * 0.25)); d ^= t; } continue; }
      { precise uint t = uint(int((firstbithigh(d))) >> ((d * b) & 31)); b ^= t; }
      d = min(c, 2u);
    } }
    [forcecase] switch ((~b) & 7) {
    case 2: {
      c ^= ((v + 32u) * array[b & 3]);
      break;
    }
    case 6: {
      [branch] if ((((c & 1376979150u) ^ (c | 3344821218u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(uint(min(int(v), int(c)))) >= int(uint(max(int(b), int(d))))) { b ^= ((countbits(b)) ^ uint(max(int(b), int(16u)))); break; }
      } }
      break;
    }
    }
  }
  { precise uint t = (-1.0 != ((ceil(float(uniforms[1].z))) + max(1e-3, asfloat(a))) ? c : 2712474331u); c = t; }
  { precise uint t = uint(max((frac(abs(float(int(d))))), (-float(b)))); a ^= t; }
  v = u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((a / (7u | 1))) < int(min(c, c))) {
    v ^= v;
    [forcecase] switch (max(uniforms[2].z, uniforms[3].z) & 7) {
    case 2: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = uint(int(min((float(d) * float(b)), (asfloat(a) - float(int(id)))))); a = t; }
      } }
      b ^= min(uint(max(int(id), int(b))), 4198202371u);
      break;
    }
    case 7: {
      [branch] if (int(uniforms[v & 3].w) < int(uint(min(int(v), int(uniforms[0].z))))) {
        c += d;
        { uint t = b; b = a; a = t; }
      }
      d ^= ((firstbithigh(d)) + (id << (a & 31)));
      break;
    }
    case 4: {
      [forcecase] switch (min(uniforms[2].z, u) & 7) {
      case 5:
      case 0: {
        b = uint(min(int((id ^ 2119025744u)), int((reversebits(a)))));
        b = ((d | 16u) | 3734930868u);
        break;
      }
      case 4: {
        d = uint(max(int(uint(max(int(v), int(c)))), int((a ^ id))));
        break;
      }
      }
      a = uint(min(int((id % (16777215u | 2))), int(16777215u)));
      break;
    }
    }
  } else {
    c = c;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d += (uniforms[a & 3].w >= d ? (int(a) < int(d) ? id : c) : (uniforms[2].z >> (3449562293u & 31)));
    } }
    [forcecase] switch ((v % (u | 2)) & 7) {
    case 1: {
      { uint t = b; b = c; c = t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a = uint(min(int(uint(int(c) >> (id & 31))), int(7u)));
      } }
      break;
    }
    case 3: {
      b ^= ((id + b) * 1u);
      break;
    }
    case 4: {
      [branch] if ((((u < u ? uniforms[2].z : v) ^ uniforms[2].z) & 1) == 0) {
        d = uint(int((uniforms[1].z % (16u | 2))) >> (d & 31));
        array[min(d, a) & 3] = (firstbithigh(a));
        a ^= max(max(c, id), 1932789042u);
      } else {
        b += a;
      }
      break;
    }
    default: {
      a += (array[id & 3] >> (a & 31));
      { precise uint t = ((a * 175198940u) | max(c, u)); a ^= t; }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += (b ^ (id >> (d & 31)));
      } }
      break;
    }
    case 7: {
      [branch] if ((((u / (2362906503u | 1)) ^ (u + 251283888u)) & 1) == 0) {
        c = array[b & 3];
      }
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((uint(int(id) >> (2650980178u & 31)) & 3) != (uniforms[0].z & 3)) {
      d ^= (max(a, 1023805746u) >= uint(int(c) >> (5u & 31)) ? v : (a - a));
      d ^= max((b + 2866526166u), 65u);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[(v % (1093751355u | 2)) & 3] = (min(id, 2312384279u) / (max(b, a) | 1));
        [branch] if ((min(c, id) & 3) != ((id | 3031909886u) & 3)) { break; }
        c = (uint(max(int(a), int(518249790u))) * 1672338994u);
      } }
      [branch] if (int(a) < int((d | 1048085388u))) { b = (~(d >= a ? d : c)); break; }
    } else {
      b ^= ((-b) | (id % (4177340846u | 2)));
    }
    b += (-(int(id) >= int(d) ? d : d));
  } }
  { precise uint t = uint(((float(int(c)) * float(c)) * ((float(b & 0xFFFF) * 0.25) + 1e-3))); c = t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int((((b ^ v) & 1) == 0 ? d : b)) < int((a ^ b))) { d = (d * 64u); continue; }
    [branch] if (((((i0 ^ v) & 1) == 0 ? uniforms[3].z : uniforms[1].z) & 3) != ((u % (4026642114u | 2)) & 3)) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (((a ^ (id + 2147483647u)) & 1) == 0) { continue; }
        [branch] if ((b & 3) != ((b % (4137272568u | 2)) & 3)) { continue; }
      } }
    } else {
      [branch] if ((((c ^ i0) ^ (((a ^ d) & 1) == 0 ? id : a)) & 1) == 0) {
        v += i0;
        array[uint(int(a) >> (a & 31)) & 3] = uint(max(int((id >> (2620683764u & 31))), int(2813316590u)));
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { uint t = b; b = d; d = t; }
        c = (a & 2661622941u);
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b ^= ((d << (b & 31)) - (d % (id | 2)));
        d += (min(id, id) >> (3788621213u & 31));
        [branch] if ((id & 7) < 3) { continue; }
        c += uint(max(int(min(a, d)), int(a)));
      } }
      c += uint(int(uint(max(int(a), int(d)))) >> ((uniforms[0].z * c) & 31));
    }
    [branch] if ((id & 7) < 5) {
      { uint t = b; b = a; a = t; }
    } else {
      [branch] if (int(max(id, 573930838u)) >= int(a)) { continue; }
      [branch] if (int((d / (b | 1))) < int((b % (u | 2)))) {
        [branch] if (((((id & 7) < 4 ? a : a) ^ (b & b)) & 1) == 0) { continue; }
        array[id & 3] = (id ^ 2930730108u);
        [branch] if (((a >> (1504601210u & 31)) & 3) != ((u | 2071306254u) & 3)) { continue; }
      }
    }
  } }
  [branch] if (int((uint(abs(int(d))))) < int((a - a))) {
    a += a;
    c += u;
    [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u ^= ((u | u) + 341732969u);
  } else {
    [branch] if (uint(min(int(id), int(id))) >= d) {
      d = ((firstbitlow(v)) % (2500794536u | 2));
      c ^= (uint(min(int(a), int(c))) ^ uint(max(int(id), int(b))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = d; a = t; }
      } }
    } else {
      [branch] if (int((a << (7u & 31))) >= int((a < id ? u : c))) {
        a += (firstbitlow((c + 65u)));
      } else {
        { precise uint t = uint(int((frac(abs(float(c)))))); d += t; }
      }
    }
    { precise uint t = ((a * 2147483648u) + ((id & 7) < 6 ? d : c)); d ^= t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      array[(uint(abs(int(d)))) & 3] = ((firstbitlow(c)) << (uint(int(d) >> (a & 31)) & 31));
      [branch] if ((id & 7) < 3) {
        b += ((id << (d & 31)) / ((id << (d & 31)) | 1));
        { precise uint t = (((-1.0 - float(d)) + (-0.0 * float(int(c)) + float(int(a)))) >= ((1e30 * float(v)) * 65536.0) ? id : 0u); d += t; }
        { precise uint t = ((-max(float(id), float(int(b)))) < min((trunc(float(b))), 2.5e9) ? b : 2147483647u); d ^= t; }
      } else {
        { precise uint t = uint(saturate((2.5e9 + (trunc(float(c))))) * 255.0); c = t; }
        c = (((b ^ (b | 2164986964u)) & 1) == 0 ? id : uint(min(int(a), int(c))));
        a += ((uniforms[3].z << (c & 31)) << ((a & 65u) & 31));
        { precise uint t = uint((((float(id & 0xFFFF) * 0.25) * (float(c & 0xFFFF) * 0.25) + (float(d & 0xFFFF) * 0.25)) * ((float(d & 0xFFFF) * 0.25) + float(uniforms[3].z)))); b = t; }
      }
    } }
    { uint t = c; c = d; d = t; }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= ((uniforms[2].z >> (u & 31)) * max(u, id));
  [branch] if ((c & uniforms[1].z) < (a & a)) {
    { precise uint t = (((float(int(a)) - 65536.0) * (float(int(id)) * (float(c & 0xFFFF) * 0.25)) + 65536.0) != float(b) ? a : 16777215u); a ^= t; }
    [branch] if (((firstbithigh(d)) & 3) != (b & 3)) {
      [forcecase] switch (max(u, 49963823u) & 7) {
      case 4: {
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1: {
        c += max((~uniforms[3].z), array[id & 3]);
        c = (uint(min(int(id), int(d))) + 1044839047u);
        break;
      }
      case 7: {
        c = (((id & 7) < 6 ? c : b) & uint(min(int(a), int(a))));
        u ^= uint(int((u - u)) >> (uniforms[v & 3].w & 31));
        break;
      }
      case 5: {
        array[(-b) & 3] = id;
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((a >> (4294967295u & 31)) < (d % (65535u | 2))) {
        u = (((u & 3) != (uniforms[0].z & 3) ? uniforms[2].z : v) % (u | 2));
        v = (int((v % (i0 | 2))) >= int(v) ? uniforms[i0 & 3].w : (uniforms[0].z + 1441741423u));
        { uint t = a; a = d; d = t; }
        [branch] if (((max(d, v) ^ (reversebits(id))) & 1) == 0) { { precise uint t = (float(int(b)) != (trunc(min(asfloat(i0), asfloat(d)))) ? id : 255u); c ^= t; } continue; }
      } else {
        { precise uint t = uint(((1e30 + 2.5e9) * max(float(int(b)), (float(uniforms[2].z & 0xFFFF) * 0.25)) + (float(int(i0)) * (float(b & 0xFFFF) * 0.25) + 65536.0))); d += t; }
        u = (i0 << ((reversebits(uniforms[0].z)) & 31));
        u = (uint(abs(int(u))));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((-a) >= c) { break; }
        a = u;
        [branch] if (int(array[b & 3]) < int(v)) { continue; }
        [branch] if (int((int(u) >= int(i0) ? v : v)) >= int((v << (i0 & 31)))) { continue; }
      } }
      { precise uint t = (uint(min(int(d), int(2u))) < uint(max(int(b), int(b))) ? (b % (2138021292u | 2)) : (firstbithigh(b))); b = t; }
      { precise uint t = uint(float(c)); a += t; }
    } }
    v ^= (countbits((u & uniforms[3].z)));
  } else {
    a ^= array[id & 3];
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      c ^= ((a << (a & 31)) + 3989503229u);
      d += c;
      c += (firstbitlow((b & 1703926645u)));
      [branch] if ((((u >= b ? v : d) ^ uniforms[id & 3].w) & 1) == 0) { b ^= (uint(int(b) >> (i0 & 31)) % (3056920459u | 2)); continue; }
    } }
    [branch] if ((uniforms[3].z * 31u) < (v << (3899644202u & 31))) {
      b ^= (d * 255u);
    } else {
      c = ((id / (4294967280u | 1)) >> (((b & 3) != (a & 3) ? id : c) & 31));
      [forcecase] switch ((a >> (2499525995u & 31)) & 7) {
      case 1: {
        c ^= (min(c, c) - array[b & 3]);
        break;
      }
      case 6:
      default: {
        d ^= ((a % (1586370934u | 2)) ^ a);
        break;
      }
      case 7: {
        { uint t = d; d = b; b = t; }
        break;
      }
      case 3: {
        { precise uint t = uint(float(d)); b += t; }
        d ^= uniforms[3].z;
        break;
      }
      case 0: {
        b ^= ((id - 65u) % (uint(int(id) >> (c & 31)) | 2));
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch (uint(int(d) >> (2012617235u & 31)) & 7) {
      case 3:
      default:
      case 7: {
        c += ((id | d) >= uint(min(int(id), int(4258103431u))) ? d : (d | d));
        d = max((b | b), (a - 302099815u));
        break;
      }
      case 2: {
        [branch] if ((id & 7) < 6) { array[(id << (a & 31)) & 3] = ((a / (u | 1)) - uint(max(int(a), int(c)))); break; }
        break;
      }
      case 5: {
        a += (uint(abs(int((id ^ d)))));
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c += (array[d & 3] * 5u);
        [branch] if (int(uint(min(int(d), int(2934057712u)))) >= int((d >> (3511146080u & 31)))) { continue; }
        d += (id << (3497316100u & 31));
        array[(~b) & 3] = b;
      } }
      { precise uint t = (min(((float(d & 0xFFFF) * 0.25) * (float(d & 0xFFFF) * 0.25)), max(float(int(b)), (float(id & 0xFFFF) * 0.25))) <= ((-1e-3) * -0.0 + -1.0) ? c : 2203980289u); a += t; }
      b = (reversebits((reversebits(v))));
    } }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((uint(max(int(c), int(3u))) & 3) != ((id / (a | 1)) & 3)) { { precise uint t = b; a += t; } continue; }
  } }
  d = uint(max(int((b >> (1204941846u & 31))), int(uint(int(b) >> (d & 31)))));
  d ^= a;
  c = ((b % (3353329920u | 2)) % (id | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = array[min(uniforms[0].z, c) & 3]; d = t; }
  [forcecase] switch (uint(min(int(u), int(uniforms[0].z))) & 7) {
  case 3:
  case 0: {
    v += ((u ^ v) >> (2446659238u & 31));
    break;
  }
  default: {
    { uint t = d; d = a; a = t; }
    a ^= ((d % (d | 2)) + 2844593142u);
    break;
  }
  }
  [branch] if (int((int(u) >= int(v) ? u : u)) >= int((u + v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = a; a = d; d = t; }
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
