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
  u ^= u;
  [forcecase] switch ((firstbitlow(a)) & 7) {
  case 1: {
    [forcecase] switch ((firstbithigh(v)) & 7) {
    case 6:
    case 7: {
      a ^= source[c % 42].z;
      break;
    }
    default: {
      array[(b >> (a & 31)) & 3] = (uint(int(image.SampleLevel(nearest, (float2(c & 7, d & 7) + 0.5) / 8.0, 0).z)) >> (uint(min(int(u), int(a))) & 31));
      d += (c ^ 65535u);
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      b ^= ((v >= u ? c : id) + 2147483647u);
    } }
    break;
  }
  default:
  case 0: {
    { uint old; InterlockedAdd(slots[id], (b / (d | 1)), old); a ^= old; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[c & 3] = d;
      [branch] if (((array[b & 3] ^ min(id, 64u)) & 1) == 0) { a += (firstbithigh((id + c))); continue; }
      [forcecase] switch (uint(min(int(i0), int(v))) & 7) {
      case 0:
      case 5: {
        { uint t = c; c = a; a = t; }
        { uint t = b; b = a; a = t; }
        break;
      }
      default: {
        d += uint(int((id / (702622207u | 1))) >> (2729703223u & 31));
        [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 6:
      case 1: {
        [branch] if (int(id) < int((firstbithigh(c)))) { break; }
        break;
      }
      }
      [branch] if (int((((u ^ c) & 1) == 0 ? id : b)) >= int(a)) {
        [branch] if ((id & 7) < 1) { continue; }
        array[(d >> (2317976520u & 31)) & 3] = b;
      } else {
        { precise uint t = d; d = t; }
        array[(id % (861198163u | 2)) & 3] = (i0 << ((a + 64u) & 31));
        a = d;
        c ^= uint(min(int((uint(abs(int(d))))), int((b & 2278170059u))));
      }
    } }
    break;
  }
  case 3: {
    b += c;
    break;
  }
  case 6: {
    { precise uint t = uniforms[asuint(clamp(float(int(b)), -1e30, 1e30)) & 3].w; d ^= t; }
    [branch] if ((((uniforms[2].z - uniforms[2].z) ^ min(u, v)) & 1) == 0) {
      u += ((v - 4294967295u) | (u * u));
      u += max((v >> (uniforms[0].z & 31)), uniforms[uniforms[2].z & 3].w);
      [branch] if (((c < b ? a : a) & 3) != (uint(int(a) >> (a & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      array[a & 3] = uint(max(int((c * 65535u)), int(uint(min(int(v), int(0u))))));
    } else {
      d = ((a % (65u | 2)) & (d * 3872137861u));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int((~a)) >= int((int(b) < int(b) ? c : a))) { v += uniforms[1].z; break; }
      } }
      [branch] if ((firstbithigh(v)) < uniforms[1].z) {
        b += ((int(d) < int(a) ? c : id) & (a | a));
        b = typed[source[c % 42].y & 63];
        a ^= ((a * u) * (a + id));
        { uint t = c; c = a; a = t; }
      } else {
        { uint t = a; a = b; b = t; }
      }
    }
    break;
  }
  }
  [forcecase] switch ((reversebits(d)) & 7) {
  case 5: {
    b ^= uint(min(int(((a & 3) != (id & 3) ? id : d)), int(4294967295u)));
    break;
  }
  case 3: {
    { precise uint t = (countbits((d - a))); a = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        c += ((d + 1621313502u) * 3071103231u);
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += (((a & 3) != (id & 3) ? u : a) ^ 1424888784u);
      } }
    } }
    break;
  }
  case 0: {
    [branch] if (int((d | 916515229u)) >= int(c)) {
      [forcecase] switch (c & 7) {
      default: {
        a += ((d - v) ^ 269104654u);
        c ^= b;
        break;
      }
      case 5:
      case 6: {
        { precise uint t = uint(max(int(d), int(2579877818u))); b += t; }
        c ^= ((id & 7) < 2 ? uint(min(int(b), int(d))) : (b >> (d & 31)));
        break;
      }
      }
      b = (uint(abs(int(uint(int(a) >> (b & 31))))));
      [branch] if ((id & 1391933715u) >= (a / (d | 1))) {
        c ^= (typed[b & 63] < id ? (v << (65u & 31)) : (b >= d ? c : c));
      } else {
        array[d & 3] = a;
      }
    } else {
      b = ((b << (c & 31)) ^ raw.Load((uniforms[2].z & 63) * 4));
    }
    break;
  }
  case 2: {
    v ^= u;
    break;
  }
  }
  c = ((((~b) ^ (a + u)) & 1) == 0 ? (id - id) : (int(uniforms[1].z) < int(d) ? d : d));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int((int(d) < int(d) ? id : a)) < int(((a & 3) != (c & 3) ? a : c))) { continue; }
    b += (array[c & 3] * b);
    u ^= v;
    [branch] if (((u << (v & 31)) & 3) != (source[i0 % 42].y & 3)) { break; }
  } }
  u = uniforms[3].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { uint t = b; b = c; c = t; }
      v += u;
      [branch] if (((uniforms[3].z ^ min(i1, u)) & 1) == 0) {
        d += ((a >> (2780904202u & 31)) / (uint(min(int(a), int(b))) | 1));
        [branch] if ((c << (a & 31)) < (a - 2494785297u)) { { precise uint t = source[id % 42].y; a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = min(array[id & 3], (i0 - 2070915410u));
        array[array[b & 3] & 3] = id;
      } else {
        b += ((a % (c | 2)) + 3892229789u);
        b ^= (b * id);
        u += (uniforms[v & 3].w + i0);
        [branch] if (((i1 / (u | 1)) & 3) != ((firstbitlow(v)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      [branch] if (int(i1) >= int((u % (2178097222u | 2)))) {
        [branch] if (int((v - i0)) >= int(typed[u & 63])) { continue; }
        array[(b - a) & 3] = uint(int((a ^ c)) >> (4175708346u & 31));
        [branch] if ((u + 4294967295u) < (v * u)) { c ^= max((firstbitlow(d)), raw.Load((u & 63) * 4)); break; }
        a ^= ((b + d) ^ 3032302777u);
      } else {
        b = d;
        b = (uniforms[id & 3].w / (min(b, i1) | 1));
      }
    } }
    array[max(a, id) & 3] = id;
    [branch] if (((uniforms[d & 3].w ^ (d >> (a & 31))) & 1) == 0) {
      u = i0;
      [branch] if ((i0 & 815375237u) >= (uniforms[0].z >> (u & 31))) { { precise uint t = ((saturate(image.SampleLevel(nearest, (float2(id & 7, b & 7) + 0.5) / 8.0, 0).w)) > (image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).x * float(d) + image.SampleLevel(nearest, (float2(b & 7, d & 7) + 0.5) / 8.0, 0).y) ? b : 16u); a += t; } continue; }
      d += (uint(abs(int((firstbitlow(b))))));
    } else {
      v += uint(min(int((-i0)), int((u + i0))));
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      a += (firstbithigh((i0 * d)));
      [branch] if ((id & 7) < 2) {
        { uint t = d; d = a; a = t; }
        array[(uint(abs(int(id)))) & 3] = d;
        array[(v >> (d & 31)) & 3] = (uint(min(int(id), int(c))) >> ((((v ^ b) & 1) == 0 ? c : d) & 31));
        array[a & 3] = max((c ^ i1), 3830810240u);
      }
    } }
    b += u;
  } }
  d ^= id;
  [branch] if (int((firstbitlow(v))) < int((uniforms[0].z >> (3399267988u & 31)))) {
    [branch] if (int((a + u)) >= int((uint(abs(int(b)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[id & 3] = (uint(int(a) >> (3498758463u & 31)) << (2899718631u & 31));
  d ^= (a & uint(max(int(a), int(a))));
  v = max(max(u, u), 0u);
  { precise uint t = (d / (1890946012u | 1)); a = t; }
  [branch] if (int((id % (uniforms[1].z | 2))) < int((id / (b | 1)))) {
    [forcecase] switch (uniforms[a & 3].w & 7) {
    case 0: {
      [forcecase] switch (uint(min(int(uniforms[3].z), int(u))) & 7) {
      case 2: {
        array[uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).x)) & 3] = uint(int((d * id)) >> (uint(int(u) >> (v & 31)) & 31));
        break;
      }
      case 4: {
        b += c;
        break;
      }
      case 1: {
        [branch] if (int((id ^ id)) < int(d)) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 5: {
        d = u;
        break;
      }
      case 0: {
        c = a;
        break;
      }
      }
      v = source[uniforms[0].z % 42].y;
      break;
    }
    case 6:
    case 3: {
      [branch] if (((uniforms[3].z + 2186933040u) & 3) != ((int(u) < int(uniforms[3].z) ? uniforms[0].z : v) & 3)) { d = max((c - 3521914766u), (firstbithigh(id))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    a = uint(min(int((b / (3222837887u | 1))), int(max(d, u))));
    [branch] if (((uint(int(c) >> (2497821705u & 31)) ^ (int(a) < int(u) ? c : d)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((c << (a & 31)) >= uint(max(int(uniforms[3].z), int(3484966687u)))) { { precise uint t = d; a ^= t; } break; }
        v ^= uint(int(i0) >> ((u - uniforms[2].z) & 31));
      } }
      [branch] if ((id & 7) < 5) {
        b ^= (~(b / (a | 1)));
        b = ((c & 255u) >> (16777215u & 31));
      }
      v = (((v ^ u) & 1) == 0 ? (uniforms[0].z / (3761568186u | 1)) : (u >> (u & 31)));
    } else {
      c ^= (max(id, a) >> (b & 31));
      d += ((uniforms[0].z | 3832690231u) >= min(c, id) ? uniforms[0].z : uint(int(c) >> (1449899287u & 31)));
      d = (id >> (2882480672u & 31));
      [branch] if ((((c << (a & 31)) ^ (reversebits(c))) & 1) == 0) { b ^= typed[(b >> (v & 31)) & 63]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    [forcecase] switch ((v >> (3564907860u & 31)) & 7) {
    case 3: {
      u += v;
      break;
    }
    default: {
      c ^= uniforms[2].z;
      break;
    }
    case 2: {
      [branch] if (((u >> (1277232038u & 31)) & 3) != (uint(max(int(u), int(uniforms[0].z))) & 3)) {
        { precise uint t = uint(max(int(uint(int(a) >> (c & 31))), int(1697086418u))); a = t; }
      } else {
        { precise uint t = (id + 64u); d ^= t; }
        { uint t = a; a = d; d = t; }
        { precise uint t = ((c % (1664084877u | 2)) - (c - a)); c += t; }
        array[typed[b & 63] & 3] = (((id & 7) < 2 ? c : d) ^ array[b & 3]);
      }
      b ^= (uint(max(int(uniforms[0].z), int(uniforms[2].z))) & array[c & 3]);
      break;
    }
    case 1: {
      v ^= ((uniforms[0].z & v) + 3575163541u);
      { precise uint t = ((-b) - 65u); b = t; }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      d ^= ((id & u) + 1061844571u);
      [branch] if (int((v * 574059460u)) < int(uint(max(int(v), int(1286723879u))))) { break; }
      [branch] if (uint(min(int(uniforms[0].z), int(uniforms[0].z))) < (firstbitlow(u))) { break; }
    } }
    [branch] if ((uniforms[0].z + 1793050238u) >= (u << (uniforms[2].z & 31))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d ^= (~a);
        a ^= ((id << (uniforms[0].z & 31)) >> (3203313344u & 31));
        b = v;
        [branch] if (((array[d & 3] ^ (id % (a | 2))) & 1) == 0) { break; }
      } }
    } else {
      array[(reversebits(id)) & 3] = uint(int(image.SampleLevel(nearest, (float2(c & 7, (a | d) & 7) + 0.5) / 8.0, 0).w));
    }
    [forcecase] switch ((d ^ 1593727499u) & 7) {
    default:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((((id - a) ^ (c & id)) & 1) == 0) { break; }
      } }
      break;
    }
    case 1: {
      [branch] if (uniforms[v & 3].w >= min(u, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((~b) & 7) {
      case 3: {
        b = raw.Load((min(a, b) & 63) * 4);
        u += uniforms[3].z;
        break;
      }
      case 1: {
        d ^= array[a & 3];
        break;
      }
      default: {
        b ^= ((a >> (c & 31)) >= array[d & 3] ? (firstbitlow(u)) : max(a, c));
        a ^= uint(min(int((d & id)), int(a)));
        break;
      }
      case 6: {
        c += ((int(c) < int(a) ? c : a) + 16u);
        break;
      }
      case 2: {
        c = (d | (a - 2595624334u));
        b += uniforms[id & 3].w;
        break;
      }
      }
      break;
    }
    case 7: {
      array[min(b, 5u) & 3] = ((firstbithigh(c)) & (a << (v & 31)));
      break;
    }
    case 0: {
      { precise uint t = c; a = t; }
      break;
    }
    case 3: {
      [branch] if (d >= array[d & 3]) {
        d = (reversebits((int(d) >= int(b) ? id : b)));
        a += ((uint(max(int(id), int(id))) & 3) != ((u + v) & 3) ? (id & c) : d);
        d ^= c;
      }
      c ^= uint(int(array[b & 3]) >> (2807991451u & 31));
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 75;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
