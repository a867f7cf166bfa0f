cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = c; c = a; a = t; }
  array[b & 3] = a;
  u = min((uniforms[3].z - 515443623u), 255u);
  [branch] if (id >= array[c & 3]) {
    [branch] if ((((((v ^ uniforms[3].z) & 1) == 0 ? u : u) ^ uint(int(uniforms[2].z) >> (uniforms[3].z & 31))) & 1) == 0) {
      a = (array[b & 3] / (uint(min(int(u), int(u))) | 1));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a = (u - (d % (id | 2)));
    } }
  }
  [branch] if ((c & 3) != (d & 3)) {
    d = c;
  }
  b += uint(max(int((countbits(b))), int((c & 2147483648u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= ((v | 7u) >> ((b ^ 4101602783u) & 31));
  d = ((((b / (233260258u | 1)) ^ max(d, a)) & 1) == 0 ? (d ^ 3126024676u) : c);
  v += (max(uniforms[3].z, 474590324u) | 255u);
  c += uint(min(int(c), int(2147483648u)));
  c += ((min(d, d) & 3) != (uint(min(int(b), int(v))) & 3) ? b : ((d & 3) != (b & 3) ? c : v));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= (array[uniforms[2].z & 3] * 1048030229u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d ^= max(uint(max(int(id), int(1565529271u))), (firstbitlow(b)));
    [branch] if (min(id, 31u) < (id % (d | 2))) { break; }
  } }
  [branch] if (min(u, 712005004u) < (b % (c | 2))) {
    d = ((d + 890742730u) & max(b, 1364411086u));
    u ^= v;
  }
  [forcecase] switch ((a >> (1694097841u & 31)) & 7) {
  case 0: {
    [branch] if (int(u) < int((u % (u | 2)))) {
      a += (((c & 3) != (uniforms[3].z & 3) ? a : d) >= uint(min(int(d), int(b))) ? (d % (7u | 2)) : id);
      { uint t = b; b = c; c = t; }
      [forcecase] switch ((firstbitlow(uniforms[1].z)) & 7) {
      case 5: {
        a ^= id;
        b = a;
        break;
      }
      case 7:
      case 6: {
        a = (uint(int(c) >> (879378837u & 31)) + 177815767u);
        a += (uint(abs(int((uint(abs(int(id))))))));
        break;
      }
      case 3: {
        d = ((d ^ 641u) < (u ^ b) ? (uint(abs(int(b)))) : uint(min(int(d), int(a))));
        u += (uniforms[uniforms[1].z & 3].w % ((uniforms[3].z << (v & 31)) | 2));
        break;
      }
      case 2: {
        a ^= (countbits(d));
        break;
      }
      }
    } else {
      d = array[uint(int(c) >> (2686878186u & 31)) & 3];
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((id ^ array[c & 3]) & 1) == 0) { array[uint(min(int(a), int(u))) & 3] = b; break; }
        v ^= ((i0 | 7u) | 3651886063u);
      } }
      { uint t = b; b = a; a = t; }
    }
    v = ((firstbithigh(u)) * 4080152999u);
    break;
  }
  case 1: {
    [forcecase] switch ((int(v) < int(d) ? d : c) & 7) {
    case 0: {
      c ^= ((id & 7) < 6 ? uint(min(int(d), int(a))) : (a % (c | 2)));
      break;
    }
    case 5: {
      c += b;
      { uint t = d; d = b; b = t; }
      break;
    }
    default: {
      [forcecase] switch (u & 7) {
      case 7:
      case 0: {
        d = uint(min(int((firstbitlow(id))), int(uint(min(int(u), int(757531215u))))));
        break;
      }
      case 1: {
        v ^= u;
        break;
      }
      default: {
        array[(v + b) & 3] = uint(min(int(d), int(((a & 3) != (id & 3) ? id : uniforms[0].z))));
        { uint t = c; c = b; b = t; }
        break;
      }
      case 5: {
        a += (c ^ 3756704472u);
        break;
      }
      }
      b += uint(min(int(uint(int(d) >> (id & 31))), int(d)));
      break;
    }
    case 3: {
      [branch] if (int(uniforms[v & 3].w) >= int((uniforms[0].z | uniforms[0].z))) {
        c ^= max(min(id, id), (firstbithigh(id)));
        array[(id | 2842098299u) & 3] = (a % (a | 2));
      } else {
        array[uniforms[d & 3].w & 3] = (d / (u | 1));
        d = uint(min(int((a & 2048135890u)), int(3309460008u)));
        a = uint(min(int(max(a, 2147483647u)), int((uint(abs(int(id)))))));
      }
      [forcecase] switch ((uniforms[3].z >> (1595690079u & 31)) & 7) {
      case 4:
      case 5: {
        array[(b * id) & 3] = array[(a / (v | 1)) & 3];
        break;
      }
      default: {
        b ^= id;
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if ((id & 7) < 4) {
        c += uint(int((-a)) >> (5u & 31));
      } else {
        d ^= b;
        a += ((a >= b ? u : b) + (a / (d | 1)));
      }
      a += d;
      break;
    }
    }
    [branch] if ((id & 7) < 5) {
      v += uniforms[0].z;
      array[a & 3] = (max(a, 5u) | 3244844414u);
      [branch] if ((uniforms[uniforms[1].z & 3].w & 3) != ((u + 1385350701u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (int(uint(max(int(uniforms[2].z), int(uniforms[3].z)))) >= int((d * 1506152804u))) {
        v ^= v;
        c ^= b;
      } else {
        b += (u * 2u);
        a ^= ((c ^ 2800932484u) + 1500991539u);
      }
    }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((v % (3616356192u | 2)) & 3) != (uniforms[u & 3].w & 3)) { break; }
        a += ((c / (d | 1)) | 0u);
        b ^= uniforms[(uniforms[2].z << (b & 31)) & 3].w;
      } }
      b = ((firstbitlow(d)) | (b << (b & 31)));
      [branch] if (((uniforms[3].z / (u | 1)) & 3) != (max(i0, i0) & 3)) { { uint t = b; b = d; d = t; } continue; }
    } }
    [branch] if (((uniforms[1].z * v) & 3) != ((v >> (u & 31)) & 3)) {
      u ^= ((firstbithigh(v)) % ((v >> (3412896682u & 31)) | 2));
      { uint t = b; b = c; c = t; }
      d ^= (countbits((-b)));
    } else {
      [branch] if ((((u % (uniforms[1].z | 2)) ^ (uniforms[2].z ^ 65535u)) & 1) == 0) {
        { uint t = d; d = c; c = t; }
        d = u;
        v += ((uniforms[1].z << (4000135721u & 31)) >= (countbits(uniforms[1].z)) ? (uint(abs(int(v)))) : (v | 65u));
      } else {
        c += array[(d / (d | 1)) & 3];
        array[(id + b) & 3] = ((b ^ u) % (max(d, v) | 2));
        v ^= uniforms[uint(max(int(uniforms[2].z), int(u))) & 3].w;
        c += c;
      }
      d ^= b;
    }
    break;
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
  uint4 change = Shape(input[1].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 73;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
